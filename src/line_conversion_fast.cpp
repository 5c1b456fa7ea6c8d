// convertTimeLineFast: the dominant line shape from its bytes to its row.
//
// Input: any bytes. Accepts only a line of at
// least kTimeLineBytes bytes that starts
//     I.F S T S hhmmss.s E     or, as in GSV sentences,
//     I.F S T S h S m S ss E    which "%2d%2d%6lf" reads as three counts
// I: 1 to 10 digits, the first not 0, below 2^33; F: 1 to 6 digits;
// S: one ',' or ' '; T: '$' and at most six more characters, none of them
// a separator, a control character or NUL; hhmmss: six digits; s: 1 to 3
// digits; h, m: one digit each; ss: one or two digits; E: ',', ' ', '*',
// '\r' or '\n'. The rest of the line is not read.
// Guarantee: when it returns non-zero, `row` is what convertLineReference
// writes, and the record, once settled, what parseLogLineReference stores:
// - I.F, ss.s and ss are plain decimals ended by a character that cannot
//   continue them, ss.s within the six characters of "%6lf"; h and m end at
//   a separator, inside the two characters of "%2d"; each value is
//   its digits over 10^decimals, both exact doubles, so the one division
//   rounds as strtod does (as in the general fast parser);
// - the leading value is written from its typed digits under
//   formatFixed3TypedFast's proof (below 2^33, at most six decimals, no
//   exact half); an exact half, or a raise of the third decimal that would
//   carry, is written from the binary value instead;
// - seconds of day has non-negative fields and at most three decimals, so
//   the binary sum rounds to its sum on the digits exactly.
// The record is filled from the kept bytes by the same shape reading, so
// it is the record the line would have given at once.
// When it returns 0, `state` is untouched and `row` holds nothing.
#include "line_conversion.h"
#include "swar_digits.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The shape lies in the first 41 bytes at most (18 for I.F S, 8 for T S,
// then 15 from hhmmss up to the last byte of the word that holds s), so
// every eight-byte load below stays inside them.
// h S m S ss E needs 12 bytes from h.
static_assert(kTimeLineBytes == 18 + 8 + 15);

constexpr std::uint64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
constexpr double kExactPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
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

// Eight characters as one number in which the first is the most
// significant: texts of equal length then compare as their numbers do.
constexpr std::uint64_t textOrderKey(const char* text)
{
    std::uint64_t key = 0;
    for (int i = 0; i < 8; ++i) {
        key = (key << 8) | static_cast<unsigned char>(text[i]);
    }
    return key;
}

// Ten digits below 2^33 = 8589934592, compared as text.
bool tenDigitsBelowTypedLimit(const char* text)
{
    constexpr std::uint64_t kLimitKey = textOrderKey("85899345");
    const std::uint64_t key = __builtin_bswap64(loadEightChars(text)); // the first character on top
    if (key != kLimitKey) {
        return key < kLimitKey;
    }
    return text[8] < '9' || (text[8] == '9' && text[9] < '2');
}

// Where the parts of the line lie.
struct TimeLineShape {
    int integerDigits;
    int fractionDigits;
    int tagLength;
    bool counts;               // h S m S ss, not hhmmss.s
    int secondsFractionDigits; // of hhmmss.s
    int countSecondsDigits;    // of h S m S ss
};

int tagOffset(const TimeLineShape& shape) { return shape.integerDigits + shape.fractionDigits + 2; }
int timeOffset(const TimeLineShape& shape) { return tagOffset(shape) + shape.tagLength + 1; }

// Reads T S at `text`: the tag's length, 0 if it is not there.
int readTag(const char* text)
{
    if (text[0] != '$') {
        return 0;
    }
    const int length = firstSeparatorCandidate(loadEightChars(text));
    return (length < 8 && isFieldSeparator(text[length])) ? length : 0;
}

// hhmmss.s E at `time`.
bool findClockTime(const char* time, TimeLineShape& shape)
{
    const std::uint64_t word = loadEightChars(time);
    if (leadingDigitCount(word) != 6 || byteAt(word, 6) != '.') {
        return false;
    }
    shape.secondsFractionDigits = leadingDigitCount(loadEightChars(time + 7));
    return shape.secondsFractionDigits > 0 && shape.secondsFractionDigits <= 3 &&
           endsSeconds(time[7 + shape.secondsFractionDigits]);
}

constexpr bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// h S m S ss E at `time`.
bool findCountsTime(const char* time, TimeLineShape& shape)
{
    if (!isDigit(time[0]) || !isFieldSeparator(time[1]) || !isDigit(time[2]) || !isFieldSeparator(time[3])) {
        return false;
    }
    shape.counts = true;
    shape.countSecondsDigits = leadingDigitCount(loadEightChars(time + 4));
    return shape.countSecondsDigits > 0 && shape.countSecondsDigits <= 2 &&
           endsSeconds(time[4 + shape.countSecondsDigits]);
}

// Checks the shape on the first kTimeLineBytes bytes of `text`.
bool findTimeLine(const char* text, TimeLineShape& shape)
{
    int integerDigits = leadingDigitCount(loadEightChars(text));
    if (integerDigits == 0 || text[0] == '0') {
        return false;
    }
    if (integerDigits == 8) {
        integerDigits += std::min(leadingDigitCount(loadEightChars(text + 8)), 3);
    }
    if (integerDigits > 10 || text[integerDigits] != '.' ||
        (integerDigits == 10 && !tenDigitsBelowTypedLimit(text))) {
        return false;
    }
    const int fractionDigits = leadingDigitCount(loadEightChars(text + integerDigits + 1));
    if (fractionDigits == 0 || fractionDigits > 6 || !isFieldSeparator(text[integerDigits + 1 + fractionDigits])) {
        return false;
    }
    shape.integerDigits = integerDigits;
    shape.fractionDigits = fractionDigits;
    shape.tagLength = readTag(text + tagOffset(shape));
    if (shape.tagLength == 0) {
        return false;
    }
    const char* const time = text + timeOffset(shape);
    shape.counts = false;
    return findClockTime(time, shape) || findCountsTime(time, shape);
}

// The value of `count` (1 to 8) digits at `text`.
std::uint64_t digitsValue(const char* text, int count) { return leadingDigitsValue(loadEightChars(text), count); }

// I.F as the double strtod reads.
double timestampValue(const char* text, const TimeLineShape& shape)
{
    const int integerDigits = shape.integerDigits;
    const std::uint64_t integer = integerDigits <= 8 ? digitsValue(text, integerDigits)
                                                     : digitsValue(text, 8) * kPowersOfTen[integerDigits - 8] +
                                                           digitsValue(text + 8, integerDigits - 8);
    const std::uint64_t digits =
        integer * kPowersOfTen[shape.fractionDigits] + digitsValue(text + integerDigits + 1, shape.fractionDigits);
    return static_cast<double>(digits) / kExactPowersOfTen[shape.fractionDigits];
}

// The record parseLogLineReference fills from a line of the shape.
void storeTimeLine(const char* text, const TimeLineShape& shape, SentenceFields& fields)
{
    const char* const tag = text + tagOffset(shape);
    const char* const time = text + timeOffset(shape);
    const int secondsFractionDigits = shape.secondsFractionDigits;
    fields.leadingValue = timestampValue(text, shape);
    std::memcpy(fields.tag, tag, 8);
    fields.tag[shape.tagLength] = '\0';
    if (shape.counts) {
        fields.hours = time[0] - '0';
        fields.minutes = time[2] - '0';
        fields.seconds = static_cast<double>(digitsValue(time + 4, shape.countSecondsDigits));
        fields.secondsOfDay = computeSecondsOfDay(fields);
        return;
    }
    fields.hours = static_cast<std::int32_t>(digitsValue(time, 2));
    fields.minutes = static_cast<std::int32_t>(digitsValue(time + 2, 2));
    const std::uint64_t secondsDigits =
        digitsValue(time + 4, 2) * kPowersOfTen[secondsFractionDigits] + digitsValue(time + 7, secondsFractionDigits);
    fields.seconds = static_cast<double>(secondsDigits) / kExactPowersOfTen[secondsFractionDigits];
    fields.secondsOfDay = computeSecondsOfDay(fields);
}

// The decimals of F past the third, as one number (0 to 999).
std::uint32_t restPastThirdDecimal(std::uint64_t fractionWord, int fractionDigits)
{
    std::uint32_t rest = 0;
    for (int i = 3; i < fractionDigits; ++i) {
        rest = rest * 10 + digitAt(fractionWord, i);
    }
    return rest;
}

// The leading number as typed, right-aligned with three decimals: I, the
// point and F's first three decimals copied (zeros added), the last raised
// when the rest is above half a step. Null for an exact half or a raise
// that would carry: the typed digits do not decide those here.
char* writeTypedTimestamp(const char* text, const TimeLineShape& shape, char* out)
{
    const int pointAt = shape.integerDigits;
    bool roundUp = false;
    if (shape.fractionDigits > 3) {
        const auto halfStep = static_cast<std::uint32_t>(kPowersOfTen[shape.fractionDigits - 3] / 2);
        const std::uint32_t rest = restPastThirdDecimal(loadEightChars(text + pointAt + 1), shape.fractionDigits);
        if (rest == halfStep || (rest > halfStep && text[pointAt + 3] == '9')) {
            return nullptr;
        }
        roundUp = rest > halfStep;
    }
    const int length = pointAt + 4;
    char* const start = out + std::max(kFieldWidth - length, 0);
    std::memcpy(out, &kSpaces, 8);
    std::memcpy(out + 8, &kSpaces, 8);
    std::memcpy(start, text, 16); // past the field: overwritten by the rest of the row
    for (int decimal = shape.fractionDigits; decimal < 3; ++decimal) {
        start[pointAt + 1 + decimal] = '0';
    }
    if (roundUp) {
        ++start[pointAt + 3];
    }
    return start + length;
}

// hours * 3600 + minutes * 60 + seconds in thousandths, on the digits.
std::uint64_t clockThousandths(const char* time, int fractionDigits)
{
    const std::uint64_t word = loadEightChars(time);
    // The decimals, zeros added to three.
    const std::uint64_t decimalsMask = (std::uint64_t{1} << (8 * fractionDigits)) - 1;
    const std::uint64_t decimals = (loadEightChars(time + 7) & decimalsMask) | (0x303030ULL & ~decimalsMask);
    const std::uint32_t wholeSeconds = (digitAt(word, 0) * 10 + digitAt(word, 1)) * 3600 +
                                       (digitAt(word, 2) * 10 + digitAt(word, 3)) * 60 +
                                       digitAt(word, 4) * 10 + digitAt(word, 5);
    const std::uint32_t thousandths = digitAt(decimals, 0) * 100 + digitAt(decimals, 1) * 10 + digitAt(decimals, 2);
    return static_cast<std::uint64_t>(wholeSeconds) * 1000 + thousandths;
}

std::uint64_t countsThousandths(const char* time, int secondsDigits)
{
    const auto hours = static_cast<std::uint64_t>(time[0] - '0');
    const auto minutes = static_cast<std::uint64_t>(time[2] - '0');
    return (hours * 3600 + minutes * 60 + digitsValue(time + 4, secondsDigits)) * 1000;
}

char* writeSecondsOfDay(const char* time, const TimeLineShape& shape, char* out)
{
    const std::uint64_t thousandths = shape.counts ? countsThousandths(time, shape.countSecondsDigits)
                                                   : clockThousandths(time, shape.secondsFractionDigits);
    return writeFixedThousandths(false, thousandths, out);
}

} // namespace

std::size_t convertTimeLineFast(std::string_view line, ConversionState& state, char* row)
{
    TimeLineShape shape{};
    if (line.size() < kTimeLineBytes || !findTimeLine(line.data(), shape)) {
        return 0;
    }
    const char* const text = line.data();
    std::memcpy(state.pendingLine, text, kTimeLineBytes);
    state.pending = true;

    char* end = writeTypedTimestamp(text, shape, row);
    if (end == nullptr) {
        end = formatFixed3(timestampValue(text, shape), row);
    }
    *end++ = ' ';
    end = writeSecondsOfDay(text + timeOffset(shape), shape, end);
    *end++ = '\n';
    return static_cast<std::size_t>(end - row);
}

void settleFields(ConversionState& state)
{
    if (!state.pending) {
        return;
    }
    TimeLineShape shape{};
    // The kept line passed this check when it was converted.
    if (findTimeLine(state.pendingLine, shape)) {
        storeTimeLine(state.pendingLine, shape, state.fields);
    }
    state.pending = false;
}
