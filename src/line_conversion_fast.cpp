// convertTimeLineFast: the dominant line shape from its bytes to its row.
//
// Precondition: none; any bytes may come. It accepts only a line of at
// least kBytesLookedAt bytes that starts
//     I.F S T S hhmmss.s E
// I: 1 to 10 digits, the first not 0, below 2^33; F: 1 to 6 digits;
// S: one ',' or ' '; T: '$' and at most six more characters, none of them
// a separator, a control character or NUL; hhmmss: six digits; s: 1 to 3
// digits; E: ',', ' ', '*', '\r' or '\n'. The rest of the line is not read.
// Guarantee: when it returns non-zero, `fields` holds what
// parseLogLineReference stores and `row` is what convertLineReference
// writes, because
// - I.F and ss.s are plain decimals ended by a character that cannot
//   continue them, ss.s within the six characters of "%6lf"; each value is
//   its digits over 10^decimals, both exact doubles, so the one division
//   rounds as strtod does (as in the general fast parser);
// - the leading value is written from its typed digits under
//   formatFixed3TypedFast's proof (below 2^33, at most six decimals, no
//   exact half); an exact half, or a raise of the third decimal that would
//   carry, is written from the binary value instead;
// - seconds of day has non-negative fields and at most three decimals, so
//   the binary sum rounds to its sum on the digits exactly.
// When it returns 0, `fields` is untouched and `row` holds nothing.
#include "line_conversion.h"
#include "swar_digits.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The shape lies in the first 41 bytes at most (18 for I.F S, 8 for T S,
// then 15 from hhmmss up to the last byte of the word that holds s), so
// every eight-byte load below stays inside the line.
constexpr std::size_t kBytesLookedAt = 41;

constexpr std::uint64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
constexpr double kExactPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
constexpr std::uint64_t kTypedLimit = std::uint64_t{1} << 33;
constexpr std::uint64_t kSpaces = 0x2020202020202020ULL;

constexpr bool isFieldSeparator(char c) { return c == ',' || c == ' '; }

// Characters that cannot continue a number and stop "%6lf" as they stop
// the C library.
constexpr bool endsSeconds(char c) { return c == ',' || c == ' ' || c == '*' || c == '\r' || c == '\n'; }

constexpr char byteAt(std::uint64_t word, int index) { return static_cast<char>(word >> (8 * index)); }

constexpr std::uint32_t digitAt(std::uint64_t word, int index)
{
    return static_cast<std::uint32_t>(byteAt(word, index) - '0');
}

// The leading number I.F and the separator behind it.
struct Timestamp {
    const char* text;
    std::uint64_t digits; // I and F as one integer
    std::uint32_t fraction; // F alone
    int integerDigits;
    int fractionDigits;
};

// Reads I.F S at `text`; false if it is not there.
bool readTimestamp(const char* text, Timestamp& number)
{
    const std::uint64_t first = loadEightChars(text);
    int integerDigits = leadingDigitCount(first);
    if (integerDigits == 0 || text[0] == '0') {
        return false;
    }
    std::uint64_t integer = 0;
    if (integerDigits < 8) {
        integer = leadingDigitsValue(first, integerDigits);
    } else {
        const std::uint64_t second = loadEightChars(text + 8);
        const int more = std::min(leadingDigitCount(second), 3);
        integer = leadingDigitsValue(first, 8) * kPowersOfTen[more] + (more > 0 ? leadingDigitsValue(second, more) : 0);
        integerDigits += more;
    }
    if (integer >= kTypedLimit || text[integerDigits] != '.') {
        return false;
    }
    const std::uint64_t fractionWord = loadEightChars(text + integerDigits + 1);
    const int fractionDigits = leadingDigitCount(fractionWord);
    if (fractionDigits == 0 || fractionDigits > 6 || !isFieldSeparator(text[integerDigits + 1 + fractionDigits])) {
        return false;
    }
    number.text = text;
    number.fraction = leadingDigitsValue(fractionWord, fractionDigits);
    number.digits = integer * kPowersOfTen[fractionDigits] + number.fraction;
    number.integerDigits = integerDigits;
    number.fractionDigits = fractionDigits;
    return true;
}

// Reads T S at `text`: the tag's length, 0 if it is not there.
int readTag(const char* text)
{
    if (text[0] != '$') {
        return 0;
    }
    const int length = firstSeparatorCandidate(loadEightChars(text));
    return (length < 8 && isFieldSeparator(text[length])) ? length : 0;
}

// hhmmss.s E as "%2d%2d%6lf" reads it.
struct TimeOfDay {
    std::int32_t hours;
    std::int32_t minutes;
    std::uint32_t secondsDigits; // ss and s as one integer
    int fractionDigits;
};

bool readTimeOfDay(const char* text, TimeOfDay& time)
{
    const std::uint64_t word = loadEightChars(text);
    if (leadingDigitCount(word) != 6 || byteAt(word, 6) != '.') {
        return false;
    }
    const std::uint64_t fractionWord = loadEightChars(text + 7);
    const int fractionDigits = leadingDigitCount(fractionWord);
    if (fractionDigits == 0 || fractionDigits > 3 || !endsSeconds(text[7 + fractionDigits])) {
        return false;
    }
    time.hours = static_cast<std::int32_t>(digitAt(word, 0) * 10 + digitAt(word, 1));
    time.minutes = static_cast<std::int32_t>(digitAt(word, 2) * 10 + digitAt(word, 3));
    const std::uint32_t wholeSeconds = digitAt(word, 4) * 10 + digitAt(word, 5);
    time.secondsDigits = wholeSeconds * static_cast<std::uint32_t>(kPowersOfTen[fractionDigits]) +
                         leadingDigitsValue(fractionWord, fractionDigits);
    time.fractionDigits = fractionDigits;
    return true;
}

// The decimals of F past the third, by constant divisors.
std::uint32_t restPastThirdDecimal(std::uint32_t fraction, int fractionDigits)
{
    switch (fractionDigits) {
    case 4:
        return fraction % 10;
    case 5:
        return fraction % 100;
    default:
        return fraction % 1000;
    }
}

// The leading number as typed, right-aligned with three decimals: I, the
// point and F's first three decimals copied (zeros added), the last raised
// when the rest is above half a step. Null for an exact half or a raise
// that would carry: the typed digits do not decide those here.
char* writeTypedTimestamp(const Timestamp& number, char* out)
{
    const int pointAt = number.integerDigits;
    bool roundUp = false;
    if (number.fractionDigits > 3) {
        const auto halfStep = static_cast<std::uint32_t>(kPowersOfTen[number.fractionDigits - 3] / 2);
        const std::uint32_t rest = restPastThirdDecimal(number.fraction, number.fractionDigits);
        if (rest == halfStep || (rest > halfStep && number.text[pointAt + 3] == '9')) {
            return nullptr;
        }
        roundUp = rest > halfStep;
    }
    const int length = pointAt + 4;
    char* const start = out + std::max(kFieldWidth - length, 0);
    std::memcpy(out, &kSpaces, 8);
    std::memcpy(out + 8, &kSpaces, 8);
    std::memcpy(start, number.text, 16); // past the field: overwritten by the rest of the row
    for (int decimal = number.fractionDigits; decimal < 3; ++decimal) {
        start[pointAt + 1 + decimal] = '0';
    }
    if (roundUp) {
        ++start[pointAt + 3];
    }
    return start + length;
}

char* writeSecondsOfDay(const TimeOfDay& time, char* out)
{
    const auto wholeMinutes = static_cast<std::uint64_t>(time.hours * 3600 + time.minutes * 60);
    const std::uint64_t thousandths =
        wholeMinutes * 1000 + std::uint64_t{time.secondsDigits} * kPowersOfTen[3 - time.fractionDigits];
    return writeFixedThousandths(false, thousandths, out);
}

} // namespace

std::size_t convertTimeLineFast(std::string_view line, SentenceFields& fields, char* row)
{
    if (line.size() < kBytesLookedAt) {
        return 0;
    }
    Timestamp leading{};
    if (!readTimestamp(line.data(), leading)) {
        return 0;
    }
    const char* const tag = leading.text + leading.integerDigits + leading.fractionDigits + 2;
    const int tagLength = readTag(tag);
    TimeOfDay time{};
    if (tagLength == 0 || !readTimeOfDay(tag + tagLength + 1, time)) {
        return 0;
    }

    fields.leadingValue = static_cast<double>(leading.digits) / kExactPowersOfTen[leading.fractionDigits];
    std::memcpy(fields.tag, tag, 8);
    fields.tag[tagLength] = '\0';
    fields.hours = time.hours;
    fields.minutes = time.minutes;
    fields.seconds = static_cast<double>(time.secondsDigits) / kExactPowersOfTen[time.fractionDigits];
    fields.secondsOfDay = computeSecondsOfDay(fields);

    char* end = writeTypedTimestamp(leading, row);
    if (end == nullptr) {
        end = formatFixed3(fields.leadingValue, row);
    }
    *end++ = ' ';
    end = writeSecondsOfDay(time, end);
    *end++ = '\n';
    return static_cast<std::size_t>(end - row);
}
