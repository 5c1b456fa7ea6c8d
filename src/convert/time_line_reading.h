#pragma once

// Finding the common shape (common/time_line_shape.h) in a line's first
// bytes, and the record's values read from it.
//
// findTimeLine: any kTimeLineBytes readable bytes. It says the line is of
// the common shape (LineStart::timeLine) only when the bytes start
//     I.F S T S hhmmss.s E     or
//     I.F S T S hhmmss E       or, as in GSV sentences,
//     I.F S T S h S m S ss E    which "%2d%2d%6lf" reads as three counts
// I: 1 to 10 digits, the first not 0, below 2^33; F: 1 to 6 digits;
// S: one ',' or ' '; T: '$' and at most six more characters, none of them
// a comma or a byte below '!' (a blank, a control character, NUL);
// hhmmss: six digits; s: 1 to 3 digits; h, m: one digit each; ss: one or
// two digits; E: ',', ' ', '*', '\r' or '\n'. The rest of the line is not
// read. A line that starts I.F S T S, T being any 1 to 7 such characters,
// and goes on otherwise is a timestamp (LineStart::timestamp). The shape
// gets where the parts lie, as far as they were found.
//
// storeStamp and storeTimeLine store what parseLogLineReference stores
// from the bytes of such a line (the whole common shape, or its I.F S T S):
// - I.F, ss.s and ss are plain decimals ended by a character that cannot
//   continue them, ss.s within the six characters of "%6lf"; h and m end
//   at a separator, inside the two characters of "%2d"; T is a whole token
//   that fits the record's tag;
// - each value is its digits over 10^decimals, both exact doubles, so the
//   one division rounds as strtod does (Clinger's fast path, as in the
//   general parser).
// The digit runs are counted on one mask of the line's first bytes
// (digit_mask.h), and runs of up to eight digits are read by Lemire's SWAR
// technique (swar_digits.h).

#include "parse/sentence_fields.h"
#include "common/arithmetic.h"
#include "common/digit_mask.h"
#include "common/swar_digits.h"
#include "common/time_line_shape.h"

#include <array>
#include <bit>
#include <cstdint>

// Every eight-byte load below stays inside the shape's bytes, and the
// digit mask covers them all. h S m S ss E needs 12 bytes from h.
static_assert(kTimeLineBytes == kDigitMaskBytes);

// Both shapes begin with a digit 1 to 9 (I has no zero in front): most
// other lines are told apart by their first byte alone.
constexpr bool mayBeginTimestamp(char first)
{
    return static_cast<unsigned char>(first - '1') < 9;
}

// Sets of characters below 64, one bit each, tested without branches:
// which separator a line has varies from line to line.
template <char... Characters>
inline constexpr std::uint64_t kCharacterSet = ((std::uint64_t{1} << Characters) | ...);

constexpr bool inCharacterSet(std::uint64_t set, char c)
{
    const auto code = static_cast<unsigned char>(c);
    return (code < 64) & (((set >> (code & 63)) & 1) != 0);
}

constexpr bool isFieldSeparator(char c)
{
    return inCharacterSet(kCharacterSet<',', ' '>, c);
}

// Characters that cannot continue a number and stop "%6lf" as they stop
// the C library.
constexpr bool endsSeconds(char c)
{
    return inCharacterSet(kCharacterSet<',', ' ', '*', '\r', '\n'>, c);
}

// The length of the run of digits that starts at byte `at` of the line,
// read off its digit mask.
inline int digitRunAt(std::uint64_t digits, int at)
{
    return std::countr_zero(~digits >> at);
}

// kTypedIntegerLimit's ten digits as text.
inline constexpr std::array<char, kTypedIntegerDigits> kTypedLimitText = [] {
    std::array<char, kTypedIntegerDigits> text{};
    std::uint64_t rest = kTypedIntegerLimit;
    for (int i = kTypedIntegerDigits - 1; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    return text;
}();

// Ten digits below kTypedIntegerLimit, compared as text.
inline bool tenDigitsBelowTypedLimit(const char* text)
{
    constexpr std::uint64_t kLimitKey = textOrderKey(kTypedLimitText.data());
    const std::uint64_t key = __builtin_bswap64(loadEightChars(text)); // the first character on top
    if (key != kLimitKey) {
        return key < kLimitKey;
    }
    return text[8] < kTypedLimitText[8] || (text[8] == kTypedLimitText[8] && text[9] < kTypedLimitText[9]);
}

// Reads T S at `text`, T being 1 to 7 bytes none of which is a comma or
// below '!': its length, 0 if it is not there. The common shape's T also
// begins with '$'.
inline int readTag(const char* text)
{
    const int length = firstSeparatorCandidate(loadEightChars(text));
    return (length < 8 && isFieldSeparator(text[length])) ? length : 0;
}

// hhmmss.s E or hhmmss E at byte `time` of the line.
inline bool findClockTime(const char* text, std::uint64_t digits, int time, TimeLineShape& shape)
{
    if (((digits >> time) & 0x3F) != 0x3F) {
        return false;
    }
    if (text[time + 6] != '.') {
        shape.secondsFractionDigits = 0;
        return endsSeconds(text[time + 6]);
    }
    shape.secondsFractionDigits = digitRunAt(digits, time + 7);
    return shape.secondsFractionDigits > 0 && shape.secondsFractionDigits <= 3 &&
           endsSeconds(text[time + 7 + shape.secondsFractionDigits]);
}

// h S m S ss E at byte `time` of the line.
inline bool findCountsTime(const char* text, std::uint64_t digits, int time, TimeLineShape& shape)
{
    if (((digits >> time) & 0b101) != 0b101 || !isFieldSeparator(text[time + 1]) || !isFieldSeparator(text[time + 3])) {
        return false;
    }
    shape.counts = true;
    shape.countSecondsDigits = digitRunAt(digits, time + 4);
    return shape.countSecondsDigits > 0 && shape.countSecondsDigits <= 2 &&
           endsSeconds(text[time + 4 + shape.countSecondsDigits]);
}

// What the first kTimeLineBytes bytes of a line are.
enum class LineStart {
    other,     // not I.F S T S
    timeLine,  // the common shape
    timestamp, // I.F S T S, then not the common shape
};

// Checks the shape on the first kTimeLineBytes bytes of `text`.
[[gnu::always_inline]] inline LineStart findTimeLine(const char* text, TimeLineShape& shape)
{
    const std::uint64_t digits = digitMaskFast(text);
    const int integerDigits = digitRunAt(digits, 0);
    if (!mayBeginTimestamp(text[0]) || integerDigits > kTypedIntegerDigits || text[integerDigits] != '.' ||
        (integerDigits == kTypedIntegerDigits && !tenDigitsBelowTypedLimit(text))) {
        return LineStart::other;
    }
    const int fractionDigits = digitRunAt(digits, integerDigits + 1);
    if (fractionDigits == 0 || fractionDigits > kMaxTypedFractionDigits ||
        !isFieldSeparator(text[integerDigits + 1 + fractionDigits])) {
        return LineStart::other;
    }
    shape.integerDigits = integerDigits;
    shape.fractionDigits = fractionDigits;
    shape.tagLength = readTag(text + tagOffset(shape));
    if (shape.tagLength == 0) {
        return LineStart::other;
    }
    if (text[tagOffset(shape)] != '$') {
        return LineStart::timestamp;
    }
    const int time = timeOffset(shape);
    shape.counts = false;
    return (findClockTime(text, digits, time, shape) || findCountsTime(text, digits, time, shape))
               ? LineStart::timeLine
               : LineStart::timestamp;
}

// The leading value and the tag of I.F S T S, as "%lf" and "%s" store them.
void storeStamp(const char* text, const TimeLineShape& shape, SentenceFields& fields);

// The record parseLogLineReference fills from a line of the common shape.
void storeTimeLine(const char* text, const TimeLineShape& shape, SentenceFields& fields);
