// parseLogLineFast: the line parser without the C library.
//
// Input: any bytes. Accepts only a line of the shape
//   [separators] [+-]digits[.digits] separators token separators time
// where separators are commas and the C library's whitespace, the token is
// not empty and the time field is two "%2d" integers (a sign counting as
// one character) followed, after any separators, by [+-]digits[.digits] of
// at most six characters. Declines it unless each number has at most 19
// digits, their integer value at most 2^53, and is not followed (inside its
// width) by a character the C library could read on with (an exponent, hex
// digits, a second '.').
// Guarantee: when it returns true, `fields` holds exactly what sscanf with
// "%lf %s %2d%2d%6lf" stores on the line with its commas made spaces, and
// `typed` the leading number's digits and, when hours and minutes are four
// plain digits and the seconds carry no sign, the digits of the time of
// day; when it returns false, `fields` is untouched and `typed` invalid.
#include "log_line_parser.h"
#include "swar_digits.h"

#include <algorithm>
#include <array>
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

[[gnu::always_inline]] inline void skipSeparators(Cursor& c)
{
    const char* p = c.at;
    while (p != c.end && isSeparator(*p)) {
        ++p;
    }
    c.at = p;
}

constexpr std::uint64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                        1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};

// At most 19 digits, so the integer cannot wrap; at most 2^53, so it is an
// exact double.
constexpr int kMaxDigits = 19;
constexpr std::uint64_t kLargestExactInteger = std::uint64_t{1} << 53;

// The byte at `index` (0 to 7) of a word.
constexpr char byteAt(std::uint64_t word, int index)
{
    return static_cast<char>(word >> (8 * index));
}

// The first `count` bytes of a word (0 to 7).
constexpr std::uint64_t firstBytesMask(int count)
{
    return (std::uint64_t{1} << (8 * count)) - 1;
}

// The digits of a plain decimal, the point left out.
struct DigitString {
    std::uint64_t mantissa = 0; // wraps past 19 digits; the count then rules it out
    int digits = 0;
    int integerDigits = -1; // -1 until a point is read
};

void appendDigits(DigitString& number, std::uint64_t word, int count)
{
    if (count > 0) {
        number.mantissa = number.mantissa * kPowersOfTen[count] + leadingDigitsValue(word, count);
        number.digits += count;
    }
}

// Reads digits and at most one point from `p` on, not at or past `limit`.
// Eight bytes at a time while the line has eight more to load (`end`): a
// point inside the word is taken out by closing up the bytes behind it,
// so "31.1867," costs one conversion. The rest byte by byte.
[[gnu::always_inline]] inline void readDigitString(const char*& p, const char* limit, const char* end,
                                                   DigitString& number)
{
    while (end - p >= 8) {
        const std::uint64_t word = loadEightChars(p);
        const auto room = static_cast<int>(std::min<std::ptrdiff_t>(limit - p, 8));
        const int run = std::min(leadingDigitCount(word), room);
        if (run == 8) {
            appendDigits(number, word, 8);
            p += 8;
            continue;
        }
        if (number.integerDigits < 0 && run < room && byteAt(word, run) == '.') {
            const std::uint64_t before = firstBytesMask(run);
            const std::uint64_t closed = (word & before) | ((word >> 8) & ~before); // last byte 0: no digit
            const int closedRun = std::min(leadingDigitCount(closed), room - 1);
            number.integerDigits = number.digits + run;
            appendDigits(number, closed, closedRun);
            p += closedRun + 1;
            if (closedRun == 7) {
                continue; // the fraction may go on in the next word
            }
            return;
        }
        appendDigits(number, word, run);
        p += run;
        return;
    }
    for (; p < limit; ++p) {
        if (isDigit(*p)) {
            number.mantissa = number.mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
            ++number.digits;
        } else if (*p == '.' && number.integerDigits < 0) {
            number.integerDigits = number.digits;
        } else {
            return;
        }
    }
}

// Reads [+-]digits[.digits], not past `limit`, into `value`. The digit
// string and 10^fractionDigits are both exact doubles, so one division
// rounds correctly, exactly as strtod does. Declines the rest: an exponent,
// hex, inf/nan, too many digits, a leading '.'.
[[gnu::always_inline]] inline bool readPlainDecimal(Cursor& c, const char* limit, double& value,
                                                    TypedNumber& typed)
{
    const char* p = c.at;
    const bool negative = p < limit && *p == '-';
    if (p < limit && (*p == '+' || *p == '-')) {
        ++p;
    }
    DigitString number;
    readDigitString(p, limit, c.end, number);
    const int integerDigits = number.integerDigits < 0 ? number.digits : number.integerDigits;
    if (integerDigits == 0 || number.digits > kMaxDigits || number.mantissa > kLargestExactInteger) {
        return false;
    }
    // Stopped inside the width: the character there must not be one the C
    // library could take as part of the number.
    if (p < limit && !endsNumberSafely(*p)) {
        return false;
    }
    const double magnitude =
        static_cast<double>(number.mantissa) / kExactPowersOfTen[number.digits - integerDigits];
    value = negative ? -magnitude : magnitude;
    typed.negative = negative;
    typed.digits = number.mantissa;
    typed.fractionDigits = number.digits - integerDigits;
    typed.integerDigits = integerDigits;
    typed.text = (c.end - c.at >= 16) ? c.at : nullptr;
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

// "%2d%2d": four digits in a row, the usual case, at once. `plain` tells
// whether that case it was.
bool readHoursAndMinutes(Cursor& c, std::int32_t& hours, std::int32_t& minutes, bool& plain)
{
    skipSeparators(c);
    if (c.end - c.at >= 8) {
        const std::uint64_t word = loadEightChars(c.at);
        if (leadingDigitCount(word) >= 4) {
            const auto digit = [word](int index) { return static_cast<std::int32_t>(byteAt(word, index) - '0'); };
            hours = digit(0) * 10 + digit(1);
            minutes = digit(2) * 10 + digit(3);
            c.at += 4;
            plain = true;
            return true;
        }
    }
    plain = false;
    return readTwoCharInteger(c, hours) && readTwoCharInteger(c, minutes);
}

// "%s": a run of characters up to the next separator or the NUL.
std::string_view readToken(Cursor& c)
{
    const char* const start = c.at;
    const char* p = start;
    while (c.end - p >= 8) {
        const int candidate = firstSeparatorCandidate(loadEightChars(p));
        p += candidate;
        if (candidate < 8) {
            break; // a control character in the token is left to the loop below
        }
    }
    while (p != c.end && *p != '\0' && !isSeparator(*p)) {
        ++p;
    }
    c.at = p;
    return {start, static_cast<std::size_t>(p - start)};
}

void storeTag(std::string_view tag, const char* lineEnd, SentenceFields& fields)
{
    const std::size_t kept = std::min(tag.size(), std::size_t{SentenceFields::kTagCapacity});
    if (lineEnd - tag.data() >= SentenceFields::kTagCapacity) {
        // One fixed-size copy beats a call; the terminator cuts it to size.
        std::memcpy(fields.tag, tag.data(), SentenceFields::kTagCapacity);
    } else {
        std::memcpy(fields.tag, tag.data(), kept);
    }
    fields.tag[kept] = '\0';
}

} // namespace

bool parseLogLineFast(std::string_view line, SentenceFields& fields, TypedLine& typed)
{
    typed.leadingValue.valid = false;
    typed.secondsOfDay.valid = false;
    Cursor c{line.data(), line.data() + line.size()};

    skipSeparators(c);
    double leadingValue = 0.0;
    TypedNumber typedLeading;
    if (!readPlainDecimal(c, c.end, leadingValue, typedLeading)) {
        return false;
    }

    skipSeparators(c);
    const std::string_view tag = readToken(c);
    if (tag.empty()) {
        return false;
    }

    std::int32_t hours = 0;
    std::int32_t minutes = 0;
    bool plainHoursAndMinutes = false;
    if (!readHoursAndMinutes(c, hours, minutes, plainHoursAndMinutes)) {
        return false;
    }

    skipSeparators(c);
    double seconds = 0.0;
    TypedNumber typedSeconds;
    if (!readPlainDecimal(c, (c.end - c.at > 6) ? c.at + 6 : c.end, seconds, typedSeconds)) {
        return false;
    }

    fields.leadingValue = leadingValue;
    storeTag(tag, c.end, fields);
    fields.hours = hours;
    fields.minutes = minutes;
    fields.seconds = seconds;
    fields.secondsOfDay = computeSecondsOfDay(fields);

    typed.leadingValue = typedLeading;
    typed.leadingValue.valid = true;
    if (plainHoursAndMinutes && !typedSeconds.negative) {
        // hours * 3600 + minutes * 60 + seconds on the digits: at most
        // 362,340 + 999,999 with five decimals, far inside 64 bits.
        const auto wholeMinutes = static_cast<std::uint64_t>(hours) * 3600 + static_cast<std::uint64_t>(minutes) * 60;
        typed.secondsOfDay.valid = true;
        typed.secondsOfDay.negative = false;
        typed.secondsOfDay.digits = wholeMinutes * kPowersOfTen[typedSeconds.fractionDigits] + typedSeconds.digits;
        typed.secondsOfDay.fractionDigits = typedSeconds.fractionDigits;
        typed.secondsOfDay.text = nullptr;
    }
    return true;
}
