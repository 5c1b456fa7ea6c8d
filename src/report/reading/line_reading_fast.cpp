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
//
// The bytes are read eight at a time (swar_digits.h) from the line's first
// kReadBytes, or from a copy padded with NULs for a shorter line: a NUL
// past the line's end ends its text as the end does. A line whose fields
// reach past those bytes is declined.
#include "report/reading/line_reading.h"

#include "common/arithmetic.h"
#include "common/swar_digits.h"
#include "report/reading/timed_line.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

constexpr std::size_t kReadBytes = 64;
// The last byte an eight-byte load may start at.
constexpr std::size_t kLastLoad = kReadBytes - 8;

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

constexpr bool endsField(char c)
{
    return c == '\0' || isLogBlank(c);
}

// The separators from `at` on; kReadBytes where they reach that far.
std::size_t skipBlanks(const char* text, std::size_t at)
{
    while (at < kReadBytes && isLogBlank(text[at])) {
        ++at;
    }
    return at;
}

// The stamp I.F S at the line's start: its microseconds and where its
// separator lies; 0 where the line does not begin so.
std::size_t readStamp(const char* text, std::int64_t& stampUs)
{
    const std::uint64_t first = loadEightChars(text);
    int integerDigits = leadingDigitCount(first);
    std::uint64_t integer = integerDigits > 0 ? leadingDigitsValue(first, integerDigits) : 0;
    if (integerDigits == 8) {
        const std::uint64_t second = loadEightChars(text + 8);
        const int more = leadingDigitCount(second);
        if (more > kTypedIntegerDigits - 8) {
            return 0;
        }
        integer = more > 0 ? integer * kPowersOfTen[more] + leadingDigitsValue(second, more) : integer;
        integerDigits += more;
    }
    const auto point = static_cast<std::size_t>(integerDigits);
    if (point == 0 || text[0] == '0' || integer >= kTypedIntegerLimit || text[point] != '.') {
        return 0;
    }
    const std::uint64_t decimals = loadEightChars(text + point + 1);
    const int fractionDigits = leadingDigitCount(decimals);
    const std::size_t end = point + 1 + static_cast<std::size_t>(fractionDigits);
    if (fractionDigits == 0 || fractionDigits > kMaxTypedFractionDigits || !isLogBlank(text[end])) {
        return 0;
    }
    const std::uint64_t fraction = leadingDigitsValue(decimals, fractionDigits);
    stampUs = static_cast<std::int64_t>(integer * 1000000 + fraction * kPowersOfTen[6 - fractionDigits]);
    return end;
}

// The end of the tag that begins at `at`: the first separator or NUL;
// kReadBytes where it lies that far.
std::size_t tagEndFrom(const char* text, std::size_t at)
{
    // Eight at a time while no byte below '!' nor a comma shows up; such a
    // byte that ends no field (a control character) is the tag's, and the
    // rest is read a byte at a time.
    for (; at <= kLastLoad; at += 8) {
        const auto candidate = static_cast<std::size_t>(firstSeparatorCandidate(loadEightChars(text + at)));
        if (candidate < 8) {
            at += candidate;
            break;
        }
    }
    while (at < kReadBytes && !endsField(text[at])) {
        ++at;
    }
    return at;
}

// The third field, at the first byte from `at` that is no separator:
// whether it is a valid time, and its code. kReadBytes in `end` where the
// field reaches that far.
bool readTimeField(const char* text, std::size_t at, std::uint32_t& reported, std::size_t& end)
{
    end = kReadBytes;
    if (at > kLastLoad) {
        return false;
    }
    const std::uint64_t word = loadEightChars(text + at);
    if (leadingDigitCount(word) != 6) {
        end = at; // no whole time, read far enough to tell
        return false;
    }
    const std::uint32_t hhmmss = leadingDigitsValue(word, 6);
    const std::uint32_t hours = hhmmss / 10000;
    const std::uint32_t minutes = hhmmss / 100 % 100;
    const std::uint32_t seconds = hhmmss % 100;
    std::uint32_t ms = seconds * 1000;
    std::size_t after = at + 6;
    if (text[after] == '.') {
        if (after + 1 > kLastLoad) {
            return false;
        }
        const std::uint64_t decimals = loadEightChars(text + after + 1);
        const int count = leadingDigitCount(decimals);
        if (count == 8) {
            return false; // rare: the rest to the parser
        }
        // "%6lf" reads "ss.sss": three decimals at most count.
        const int counted = count < 3 ? count : 3;
        if (counted > 0) { // cppcheck-suppress knownConditionTrueFalse
            ms += leadingDigitsValue(decimals, counted) * static_cast<std::uint32_t>(kPowersOfTen[3 - counted]);
        }
        after += 1 + static_cast<std::size_t>(count);
    }
    end = after;
    if (!endsField(text[after]) || hours >= 24 || minutes >= 60 || seconds > 60) {
        return false;
    }
    reported = (hours * 60 + minutes) << 16 | ms;
    return true;
}

// From `text`, the line's first kReadBytes bytes (or its copy); false
// where the line must go to the parser.
bool readFrom(const char* text, std::string_view line, LineReading& reading)
{
    reading.validTime = false;
    if (kStoresNothing[static_cast<unsigned char>(text[0])]) {
        reading.hasTag = false;
        reading.tag = {};
        return true;
    }
    std::int64_t stampUs = 0;
    const std::size_t stampEnd = readStamp(text, stampUs);
    if (stampEnd == 0) {
        return false;
    }
    const std::size_t tagBegin = skipBlanks(text, stampEnd);
    const std::size_t tagEnd = tagBegin > kLastLoad ? kReadBytes : tagEndFrom(text, tagBegin);
    if (tagEnd >= kReadBytes || tagEnd - tagBegin > static_cast<std::size_t>(SentenceFields::kTagCapacity)) {
        return false;
    }
    reading.hasTag = tagEnd > tagBegin;
    reading.tag = std::string_view(line.data() + tagBegin, tagEnd - tagBegin); // within the line or its end
    reading.tagKey = loadEightChars(text + tagBegin) &
                     firstBytesMask(static_cast<int>(std::min<std::size_t>(reading.tag.size(), 8)));
    if (!reading.hasTag || text[tagEnd] == '\0') {
        return true;
    }
    std::size_t end = 0;
    reading.validTime = readTimeField(text, skipBlanks(text, tagEnd), reading.reported, end);
    if (end >= kReadBytes) {
        return false;
    }
    if (reading.validTime) {
        reading.finiteLeading = true;
        reading.stampUs = stampUs;
        reading.leading = static_cast<double>(stampUs) / 1e6;
    }
    return true;
}

} // namespace

bool readLogLineFast(std::string_view line, LineReading& reading)
{
    if (line.size() >= kReadBytes) {
        return readFrom(line.data(), line, reading);
    }
    if (line.empty()) {
        return false;
    }
    // Zeros past the line and eight more bytes for the last load, stored
    // a word at a time rather than by a call.
    std::uint64_t padded[(kReadBytes + 8) / 8];
    std::fill(std::begin(padded), std::end(padded), std::uint64_t{0});
    std::memcpy(padded, line.data(), line.size());
    return readFrom(reinterpret_cast<const char*>(padded), line, reading);
}
