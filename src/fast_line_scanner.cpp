#include "fast_line_scanner.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

// A view of the line's text. The end of the line and a NUL byte both read as
// '\0': either one ends the text.
struct Cursor {
    const char* at;
    const char* end;

    [[nodiscard]] char peek() const { return at < end ? *at : '\0'; }
};

// The C library's whitespace, plus the comma that the line's commas become.
constexpr bool isSeparator(char c)
{
    return c == ' ' || c == ',' || (c >= '\t' && c <= '\r');
}

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// After a number, these cannot make the C library read on (no exponent, hex
// or inf/nan spelling starts with them).
constexpr bool endsNumberSafely(char c) { return c == '\0' || c == '*' || isSeparator(c); }

void skipSeparators(Cursor& c)
{
    while (c.at < c.end && isSeparator(*c.at)) {
        ++c.at;
    }
}

constexpr std::array<double, 23> kExactPowersOfTen = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

constexpr std::uint64_t kLargestExactInteger = std::uint64_t{1} << 53;

// Reads [+-]digits[.digits] of at most `width` characters into `value`.
// Both the digit string and 10^fractionDigits are exact doubles, so one
// division rounds correctly, exactly as strtod does. Gives up on anything
// else: an exponent, hex, inf/nan, too many digits, a leading '.'.
bool readPlainDecimal(Cursor& c, std::size_t width, double& value)
{
    const char* const limit = (static_cast<std::size_t>(c.end - c.at) > width) ? c.at + width : c.end;
    const char* p = c.at;
    bool negative = false;
    if (p < limit && (*p == '+' || *p == '-')) {
        negative = (*p == '-');
        ++p;
    }
    std::uint64_t mantissa = 0;
    std::size_t fractionDigits = 0;
    bool sawDigit = false;
    bool sawPoint = false;
    for (; p < limit; ++p) {
        const char ch = *p;
        if (isDigit(ch)) {
            if (mantissa > (kLargestExactInteger - 9) / 10) {
                return false;
            }
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(ch - '0');
            fractionDigits += sawPoint ? 1 : 0;
            sawDigit = true;
        } else if (ch == '.' && !sawPoint && sawDigit) {
            sawPoint = true;
        } else {
            break;
        }
    }
    if (!sawDigit || fractionDigits >= kExactPowersOfTen.size()) {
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
    const char* const tagStart = c.at;
    while (c.peek() != '\0' && !isSeparator(c.peek())) {
        ++c.at;
    }
    const auto tagLength = static_cast<std::size_t>(c.at - tagStart);
    if (tagLength == 0) {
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
    const std::size_t kept = std::min(tagLength, std::size_t{SentenceFields::kTagCapacity});
    std::memcpy(fields.tag, tagStart, kept);
    fields.tag[kept] = '\0';
    fields.hours = hours;
    fields.minutes = minutes;
    fields.seconds = seconds;
    fields.secondsOfDay = computeSecondsOfDay(fields);
    return true;
}
