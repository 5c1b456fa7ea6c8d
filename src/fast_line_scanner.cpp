#include "fast_line_scanner.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

// The rest of the line. A NUL byte ends the text: no reader below takes one
// as part of a field, and a number may end just before it.
struct Cursor {
    const char* at;
    const char* end;
};

// The C library's whitespace, plus the comma that the line's commas become.
constexpr std::array<bool, 256> kSeparators = [] {
    std::array<bool, 256> table{};
    for (const char c : {' ', ',', '\t', '\n', '\v', '\f', '\r'}) {
        table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}();

constexpr bool isSeparator(char c) { return kSeparators[static_cast<unsigned char>(c)]; }

constexpr bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// After a number, these cannot make the C library read on (no exponent, hex
// or inf/nan spelling starts with them).
constexpr bool endsNumberSafely(char c) { return c == '\0' || c == '*' || isSeparator(c); }

void skipSeparators(Cursor& c)
{
    while (c.at < c.end && isSeparator(*c.at)) {
        ++c.at;
    }
}

constexpr std::array<double, 20> kExactPowersOfTen = {
    1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};

// Digits at most 19, so the sum cannot wrap.
constexpr std::size_t kMaxDigits = 19;
constexpr std::uint64_t kLargestExactInteger = std::uint64_t{1} << 53;

// Eight ASCII digits in one little-endian 64-bit word, checked and summed
// with a few multiplications instead of eight rounds of the loop below.
bool isEightDigits(std::uint64_t word)
{
    return (((word + 0x4646464646464646ULL) | (word - 0x3030303030303030ULL)) & 0x8080808080808080ULL) == 0;
}

std::uint64_t eightDigitsValue(std::uint64_t word)
{
    word -= 0x3030303030303030ULL;
    word = word * 10 + (word >> 8); // each byte pair now holds two digits' value
    const std::uint64_t mask = 0x000000FF000000FFULL;
    const std::uint64_t hundredsAndMillions = 100 + (1000000ULL << 32);
    const std::uint64_t onesAndTenThousands = 1 + (10000ULL << 32);
    return ((word & mask) * hundredsAndMillions + ((word >> 16) & mask) * onesAndTenThousands) >> 32;
}

[[gnu::always_inline]] inline const char* readDigits(const char* p, const char* limit, std::uint64_t& mantissa)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t word = 0;
        if (limit - p >= 8 && (std::memcpy(&word, p, 8), isEightDigits(word))) {
            mantissa = mantissa * 100000000 + eightDigitsValue(word);
            p += 8;
        }
    }
    for (; p < limit && isDigit(*p); ++p) {
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
    }
    return p;
}

// Reads [+-]digits[.digits] of at most `width` characters into `value`.
// Both the digit string and 10^fractionDigits are exact doubles, so one
// division rounds correctly, exactly as strtod does. Gives up on anything
// else: an exponent, hex, inf/nan, too many digits, a leading '.'.
bool readPlainDecimal(Cursor& c, std::size_t width, double& value)
{
    const char* const limit = (static_cast<std::size_t>(c.end - c.at) > width) ? c.at + width : c.end;
    const char* p = c.at;
    const bool negative = p < limit && *p == '-';
    if (p < limit && (*p == '+' || *p == '-')) {
        ++p;
    }
    std::uint64_t mantissa = 0;
    const char* const integerStart = p;
    p = readDigits(p, limit, mantissa);
    const auto integerDigits = static_cast<std::size_t>(p - integerStart);
    std::size_t fractionDigits = 0;
    if (integerDigits > 0 && p < limit && *p == '.') {
        const char* const fractionStart = ++p;
        p = readDigits(p, limit, mantissa);
        fractionDigits = static_cast<std::size_t>(p - fractionStart);
    }
    if (integerDigits == 0 || integerDigits + fractionDigits > kMaxDigits || mantissa > kLargestExactInteger) {
        return false;
    }
    // Stopped inside the width: the character there must not be one the C
    // library could take as part of the number.
    if (p < limit && !endsNumberSafely(*p)) {
        return false;
    }
    const double magnitude = static_cast<double>(mantissa) / kExactPowersOfTen[fractionDigits];
    value = negative ? -magnitude : magnitude;
    c.at = p;
    return true;
}

// "%2d": an optional sign and digits, two characters at most.
bool readTwoCharInteger(Cursor& c, std::int32_t& value)
{
    skipSeparators(c);
    if (c.end - c.at >= 2 && isDigit(c.at[0]) && isDigit(c.at[1])) { // the usual case
        value = (c.at[0] - '0') * 10 + (c.at[1] - '0');
        c.at += 2;
        return true;
    }
    const char* const limit = (c.end - c.at > 2) ? c.at + 2 : c.end;
    const char* p = c.at;
    bool negative = false;
    if (p < limit && (*p == '+' || *p == '-')) {
        negative = (*p == '-');
        ++p;
    }
    if (p == limit || !isDigit(*p)) {
        return false;
    }
    std::int32_t magnitude = 0;
    for (; p < limit && isDigit(*p); ++p) {
        magnitude = magnitude * 10 + (*p - '0');
    }
    value = negative ? -magnitude : magnitude;
    c.at = p;
    return true;
}

// "%s": a run of characters up to the next separator.
std::string_view readToken(Cursor& c)
{
    const char* const start = c.at;
    while (c.at < c.end && *c.at != '\0' && !isSeparator(*c.at)) {
        ++c.at;
    }
    return {start, static_cast<std::size_t>(c.at - start)};
}

} // namespace

bool scanLogLineFast(std::string_view line, SentenceFields& fields)
{
    Cursor c{line.data(), line.data() + line.size()};

    skipSeparators(c);
    double leadingValue = 0.0;
    if (!readPlainDecimal(c, line.size(), leadingValue)) {
        return false;
    }

    skipSeparators(c);
    const std::string_view tag = readToken(c);
    if (tag.empty()) {
        return false;
    }

    std::int32_t hours = 0;
    std::int32_t minutes = 0;
    if (!readTwoCharInteger(c, hours) || !readTwoCharInteger(c, minutes)) {
        return false;
    }

    skipSeparators(c);
    double seconds = 0.0;
    if (!readPlainDecimal(c, 6, seconds)) {
        return false;
    }

    fields.leadingValue = leadingValue;
    const std::size_t kept = std::min(tag.size(), std::size_t{SentenceFields::kTagCapacity});
    if (c.end - tag.data() >= SentenceFields::kTagCapacity) {
        // One fixed-size copy beats a call; the terminator cuts it to size.
        std::memcpy(fields.tag, tag.data(), SentenceFields::kTagCapacity);
    } else {
        std::memcpy(fields.tag, tag.data(), kept);
    }
    fields.tag[kept] = '\0';
    fields.hours = hours;
    fields.minutes = minutes;
    fields.seconds = seconds;
    fields.secondsOfDay = computeSecondsOfDay(fields);
    return true;
}
