#include "report/reading/line_reading.h"

#include "common/arithmetic.h"
#include "parse/log_line_parser.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

// The line's text ends at its first NUL, as the parser reads it.
std::string_view textOf(std::string_view line)
{
    const void* const nul = std::memchr(line.data(), '\0', line.size());
    return nul == nullptr ? line : line.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - line.data()));
}

// The runs of non-separators: the number, the tag and the first data field.
struct Tokens {
    std::string_view token[3];
    int count = 0;
};

Tokens firstTokens(std::string_view text)
{
    Tokens tokens;
    std::size_t at = 0;
    while (tokens.count < 3) {
        while (at < text.size() && isLogBlank(text[at])) {
            ++at;
        }
        if (at == text.size()) {
            break;
        }
        const std::size_t start = at;
        while (at < text.size() && !isLogBlank(text[at])) {
            ++at;
        }
        tokens.token[tokens.count++] = text.substr(start, at - start);
    }
    return tokens;
}

// hhmmss, then optionally a point and digits, nothing else.
bool hasTimeShape(std::string_view field)
{
    if (field.size() < 6) {
        return false;
    }
    for (std::size_t i = 0; i < 6; ++i) {
        if (!isDigit(field[i])) {
            return false;
        }
    }
    if (field.size() == 6) {
        return true;
    }
    if (field[6] != '.') {
        return false;
    }
    for (std::size_t i = 7; i < field.size(); ++i) {
        if (!isDigit(field[i])) {
            return false;
        }
    }
    return true;
}

int twoDigits(std::string_view text, std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); }

} // namespace

void readLogLine(std::string_view line, LineReading& reading)
{
    SentenceFields& fields = reading.fields;
    fields.leadingValue = std::numeric_limits<double>::quiet_NaN();
    fields.tag[0] = '\0';
    fields.hours = INT32_MIN;
    fields.minutes = INT32_MIN;
    fields.seconds = std::numeric_limits<double>::quiet_NaN();
    parseLogLine(line, fields);

    reading.hasTag = fields.tag[0] != '\0';
    reading.tag = std::string_view(fields.tag);
    reading.leading = fields.leadingValue;
    reading.finiteLeading = std::isfinite(fields.leadingValue);
    reading.secondsOfDay = fields.secondsOfDay;
    reading.validTime = false;
    if (!reading.hasTag || fields.hours == INT32_MIN || fields.minutes == INT32_MIN || !(fields.seconds >= 0.0) ||
        !(fields.seconds < 61.0) || fields.hours < 0 || fields.hours >= 24 || fields.minutes < 0 ||
        fields.minutes >= 60) {
        return;
    }
    // The fields the parser read must be the first data field, whole: a
    // satellite count and what follows it also give three small numbers.
    const Tokens tokens = firstTokens(textOf(line));
    if (tokens.count < 3 || tokens.token[1].substr(0, SentenceFields::kTagCapacity) != reading.tag) {
        return;
    }
    const std::string_view field = tokens.token[2];
    if (!hasTimeShape(field) || twoDigits(field, 0) != fields.hours || twoDigits(field, 2) != fields.minutes) {
        return;
    }
    reading.validTime = true;
}

namespace {

bool readNumber(std::string_view token, double& value)
{
    if (token.empty() || token.size() > 64) {
        return false;
    }
    char text[65];
    std::memcpy(text, token.data(), token.size());
    text[token.size()] = '\0';
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end == text + token.size() && std::isfinite(value);
}

} // namespace

bool readTableLine(std::string_view line, double& leading, double& secondsOfDay)
{
    const std::string_view text = textOf(line);
    const Tokens tokens = firstTokens(text);
    if (tokens.count != 2 || text.find(',') != std::string_view::npos) {
        return false;
    }
    return readNumber(tokens.token[0], leading) && readNumber(tokens.token[1], secondsOfDay);
}

bool looksLikeTableLine(std::string_view line)
{
    double leading = 0.0;
    double secondsOfDay = 0.0;
    return readTableLine(line, leading, secondsOfDay) && secondsOfDay >= 0.0 && secondsOfDay < 86401.0;
}

bool isBlankLine(std::string_view line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}
