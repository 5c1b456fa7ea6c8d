// readLogLineFast: the common lines read from their bytes (its contract in
// line_reading.h).
//
// Why its answers are the parser's: the parser turns commas into blanks
// and reads "%lf %s %2d%2d%6lf". A first byte that is neither skipped
// (isLogBlank) nor can begin a number stops "%lf" at once: nothing is
// stored, so there is no tag. Otherwise the stamp I.F, ended by a
// separator, is what "%lf" reads; its value is I * 10^6 + F scaled to six
// decimals microseconds, below 2^33 * 10^6 < 2^53, so the division by 10^6
// gives strtod's double (timed_line.h). "%s" skips the separators and
// stores the tag, the bytes up to a separator or the NUL that ends the text
// (more than the record keeps are declined). The line's fields are split
// at the same separators, so the stamp is its first field and the tag its
// second, and the time counts only when the third is hhmmss[.s...] whole
// (time_field.h): then "%2d%2d%6lf" read its hours, minutes and "ss.sss",
// the first three decimals at most. Any other third field, or none, is no
// valid time, whatever the parser stored.
#include "report/reading/line_reading.h"

#include "common/arithmetic.h"
#include "report/reading/timed_line.h"

#include <array>
#include <cstdint>

namespace {

// The bytes at which "%lf" stops without reading anything: neither skipped
// nor the start of a number (a digit, a sign, a point, the i or n of inf or
// nan). A NUL ends the text there.
constexpr std::array<bool, 256> kStoresNothing = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const char byte = static_cast<char>(c);
        table[static_cast<std::size_t>(c)] = !isLogBlank(byte) && !isDigit(byte);
    }
    for (const char c : {'+', '-', '.', 'i', 'I', 'n', 'N'}) {
        table[static_cast<unsigned char>(c)] = false;
    }
    return table;
}();

constexpr bool endsField(char c) { return c == '\0' || isLogBlank(c); }

int digitValue(char c) { return c - '0'; }

// The run of digits from `at`, at most `most` + 1 of them read: its value
// and where it ends.
std::size_t readDigits(std::string_view line, std::size_t at, std::size_t most, std::uint64_t& value)
{
    const std::size_t end = std::min(line.size(), at + most + 1);
    for (; at < end && isDigit(line[at]); ++at) {
        value = value * 10 + static_cast<std::uint64_t>(digitValue(line[at]));
    }
    return at;
}

std::size_t skipBlanks(std::string_view line, std::size_t at)
{
    while (at < line.size() && isLogBlank(line[at])) {
        ++at;
    }
    return at;
}

// The third field, from `at` on (a separator or the text's end there):
// whether it is a valid time, and its code.
bool readTimeField(std::string_view line, std::size_t at, std::uint32_t& reported)
{
    at = skipBlanks(line, at);
    if (line.size() - at < 6) {
        return false;
    }
    for (std::size_t i = at; i < at + 6; ++i) {
        if (!isDigit(line[i])) {
            return false;
        }
    }
    const int hours = digitValue(line[at]) * 10 + digitValue(line[at + 1]);
    const int minutes = digitValue(line[at + 2]) * 10 + digitValue(line[at + 3]);
    const int seconds = digitValue(line[at + 4]) * 10 + digitValue(line[at + 5]);
    std::uint32_t ms = static_cast<std::uint32_t>(seconds) * 1000;
    at += 6;
    if (at < line.size() && line[at] == '.') {
        // "%6lf" reads "ss.sss": three decimals at most count.
        std::uint32_t scale = 100;
        for (++at; at < line.size() && isDigit(line[at]); ++at) {
            ms += static_cast<std::uint32_t>(digitValue(line[at])) * scale;
            scale /= 10;
        }
    }
    if ((at < line.size() && !endsField(line[at])) || hours >= 24 || minutes >= 60 || seconds > 60) {
        return false;
    }
    reported = static_cast<std::uint32_t>(hours * 60 + minutes) << 16 | ms;
    return true;
}

} // namespace

bool readLogLineFast(std::string_view line, LineReading& reading)
{
    if (line.empty()) {
        return false;
    }
    reading.validTime = false;
    if (kStoresNothing[static_cast<unsigned char>(line[0])]) {
        reading.hasTag = false;
        reading.tag = {};
        return true;
    }
    std::uint64_t integer = 0;
    const std::size_t point = readDigits(line, 0, kTypedIntegerDigits, integer);
    if (point == 0 || point > kTypedIntegerDigits || line[0] == '0' || integer >= kTypedIntegerLimit ||
        point == line.size() || line[point] != '.') {
        return false;
    }
    std::uint64_t fraction = 0;
    const std::size_t stampEnd = readDigits(line, point + 1, kMaxTypedFractionDigits, fraction);
    const std::size_t decimals = stampEnd - point - 1;
    if (decimals == 0 || decimals > kMaxTypedFractionDigits || stampEnd == line.size() ||
        !isLogBlank(line[stampEnd])) {
        return false;
    }
    const std::size_t tagBegin = skipBlanks(line, stampEnd);
    std::size_t tagEnd = tagBegin;
    while (tagEnd < line.size() && !endsField(line[tagEnd])) {
        ++tagEnd;
    }
    if (tagEnd - tagBegin > static_cast<std::size_t>(SentenceFields::kTagCapacity)) {
        return false;
    }
    reading.hasTag = tagEnd > tagBegin;
    reading.tag = line.substr(tagBegin, tagEnd - tagBegin);
    if (!reading.hasTag || tagEnd == line.size() || line[tagEnd] == '\0' ||
        !readTimeField(line, tagEnd, reading.reported)) {
        return true;
    }
    reading.validTime = true;
    reading.finiteLeading = true;
    reading.stampUs = static_cast<std::int64_t>(integer * 1000000 + fraction * kPowersOfTen[6 - decimals]);
    reading.leading = static_cast<double>(reading.stampUs) / 1e6;
    return true;
}
