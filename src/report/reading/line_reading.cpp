/*
 * Reads a line either as a tagged, stamped log line or as a table row of two numbers. A log line
 * goes to the byte-level reader first and to the parser where that declines; the parser's values
 * are range-checked before they count as a time. The caller may reuse one record for many lines,
 * so `reported` and `stampUs` mean something only once validTime is set.
 */
#include "report/reading/line_reading.h"

#include "common/swar_digits.h"
#include "parse/log_line_parser.h"
#include "report/reading/line_fields.h"
#include "report/reading/time_field.h"
#include "report/reading/timed_line.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

void readLogLine(std::string_view line, LineReading& reading)
{
    if (!readLogLineFast(line, reading)) {
        readLogLineReference(line, reading);
    }
}

void readLogLineReference(std::string_view line, LineReading& reading)
{
    SentenceFields& fields = reading.fields;
    fields.leadingValue = std::numeric_limits<double>::quiet_NaN();
    fields.tag[0] = '\0';
    fields.hours = INT32_MIN;
    fields.minutes = INT32_MIN;
    fields.seconds = std::numeric_limits<double>::quiet_NaN();
    // parseLogLine, the fast parser telling where it read the tag.
    std::string_view tagRead;
    TypedLine typed;
    if (!parseLogLineFast(line, fields, typed, tagRead)) {
        parseLogLineReference(line, fields);
    }

    reading.hasTag = fields.tag[0] != '\0';
    // The record holds the tag's first bytes, as many as it has room for.
    reading.tag = tagRead.empty() ? std::string_view(fields.tag) : tagRead.substr(0, SentenceFields::kTagCapacity);
    // The zeros fill up a short tag: "$GPGGA" gives six bytes and two zeros.
    char first[8] = {};
    std::memcpy(first, reading.tag.data(), std::min<std::size_t>(reading.tag.size(), sizeof first));
    reading.tagKey = loadEightChars(first);
    reading.leading = fields.leadingValue;
    reading.finiteLeading = std::isfinite(fields.leadingValue);
    reading.validTime = false;
    // The seconds are tested by negated comparisons so that the NaN set above is refused too; 60.5
    // passes, as in a leap second.
    if (!reading.hasTag || fields.hours == INT32_MIN || fields.minutes == INT32_MIN || !(fields.seconds >= 0.0) ||
        !(fields.seconds < 61.0) || fields.hours < 0 || fields.hours >= 24 || fields.minutes < 0 ||
        fields.minutes >= 60) {
        return;
    }
    // Where the fast parser read the line, the check reads on from the tag;
    // a line the C library read is split again.
    reading.validTime = tagRead.empty() ? wholeTimeFieldReference(line, fields)
                                        : wholeTimeFieldFast(line, tagRead, fields);
    if (reading.validTime) {
        reading.reported = reportedCode(fields.hours, fields.minutes, fields.seconds);
        if (reading.finiteLeading && std::fabs(reading.leading) <= kMaxLeadingS) {
            reading.stampUs = microsecondsOf(reading.leading);
        }
    }
}

namespace {

bool readNumber(std::string_view token, double& value)
{
    if (token.empty() || token.size() > 64) {
        return false;
    }
    char text[65];
    // strtod needs a terminating NUL, which a view does not promise; 64 bytes and the NUL just
    // fill the buffer.
    std::memcpy(text, token.data(), token.size());
    text[token.size()] = '\0';
    char* end = nullptr;
    value = std::strtod(text, &end);
    // Refuses "12x", where strtod stops early, and "1e999", which overflows to infinity; `value`
    // is overwritten even then.
    return end == text + token.size() && std::isfinite(value);
}

} // namespace

bool readTableLine(std::string_view line, double& leading, double& secondsOfDay)
{
    const LineFields fields = firstFields(line);
    // Commas separate fields too, so "5,7" would pass as two without the second test.
    if (fields.count != 2 || fields.text.find(',') != std::string_view::npos) {
        return false;
    }
    return readNumber(fields.field[0], leading) && readNumber(fields.field[1], secondsOfDay);
}

bool looksLikeTableLine(std::string_view line)
{
    double leading = 0.0;
    double secondsOfDay = 0.0;
    return readTableLine(line, leading, secondsOfDay) && secondsOfDay >= 0.0 && secondsOfDay < 86401.0;
}

bool isBlankLine(std::string_view line)
{
    // An empty line is blank, but a comma or a NUL counts as text here.
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}
