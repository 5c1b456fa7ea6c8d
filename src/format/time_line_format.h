#pragma once

// The row of a line of the common shape (common/time_line_shape.h),
// written straight from the line's bytes: the writers of the line
// converter's first two steps, beside formatFixed3TypedFast and
// formatFixed3Fast. Inline, as they write most rows of most logs.
//
// writeTimestamp writes I.F, the leading value.
// Input: `text` starts I.F as the shape has it (I: 1 to 10 digits, the
// first not 0, below 2^33; F: 1 to 6 digits), with kTimeLineBytes bytes
// readable; the shape gives the digits' counts.
// Guarantee: writes what formatFixed3Reference writes for
// timestampValue(text, shape), the double strtod reads for I.F:
// - its digits as typed decide the rounding under formatFixed3TypedFast's
//   proof (below 2^33, at most six decimals, no exact half), so I, the point
//   and F's first three decimals are copied (zeros added) and the last one
//   raised where the decimals past it are more than half of it;
// - an exact half is decided on the exact binary value in integer
//   arithmetic (exactHalfRoundsUp);
// - a raise that carries is written from the digits' value.
//
// writeSecondsOfDay writes the time of day as seconds, the second value.
// Input: `time` starts the shape's hhmmss.s E, hhmmss E or h S m S ss E,
// with 15 bytes readable; the shape says which and gives the digits'
// counts.
// Guarantee: writes what formatFixed3Reference writes for
// computeSecondsOfDay on the hours, minutes and seconds the line stands
// for: those are non-negative and the seconds have at most three decimals,
// so the binary sum is exactly the sum on the digits, which is written.
//
// Each returns the end of what it wrote, kFieldWidth characters (more for
// a timestamp of more than seven integer digits); `out` must have room for
// kMaxFixedValueLength.

#include "format/table_format.h"
#include "common/swar_digits.h"
#include "common/time_line_shape.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

// I.F is an exact half in its fourth decimal: whether the reference raises
// its third decimal, decided on the exact binary value.
[[gnu::noinline, gnu::cold]] bool exactHalfRoundsUp(const char* text, const TimeLineShape& shape);

// I.F with its third decimal raised and a carry out of it, which the
// copied text cannot take: written from the digits' value. Out of line, so
// that the common case stays small where it is inlined.
[[gnu::noinline, gnu::cold]] char* writeCarriedTimestamp(const char* text, const TimeLineShape& shape, char* out);

// Whether I.F, written with three decimals, has its third decimal raised.
[[gnu::always_inline]] inline bool timestampRoundsUp(const char* text, const TimeLineShape& shape)
{
    if (shape.fractionDigits <= 3) {
        return false;
    }
    // The decimals past the third against "5", "50" or "500", compared as
    // text: digits of equal length compare as their numbers do.
    const int restDigits = shape.fractionDigits - 3;
    const int unusedBits = 64 - 8 * restDigits;
    const std::uint64_t rest = __builtin_bswap64(loadEightChars(text + shape.integerDigits + 4)) >> unusedBits;
    const std::uint64_t halfStep = textOrderKey("50000000") >> unusedBits;
    if (rest == halfStep) {
        return exactHalfRoundsUp(text, shape);
    }
    return rest > halfStep;
}

// The leading number right-aligned with three decimals: I, the point and
// F's first three decimals copied (zeros added), the last raised where the
// rounding says so. A raise that carries is written from the digits'
// value instead.
[[gnu::always_inline]] inline char* writeTimestamp(const char* text, const TimeLineShape& shape, char* out)
{
    const int pointAt = shape.integerDigits;
    const int length = pointAt + 4;
    char* const start = out + std::max(kFieldWidth - length, 0);
    std::memcpy(out, &kEightSpaces, 8);
    std::memcpy(out + 8, &kEightSpaces, 8);
    std::memcpy(start, text, 16); // past the field: overwritten by the rest of the row
    for (int decimal = shape.fractionDigits; decimal < 3; ++decimal) {
        start[pointAt + 1 + decimal] = '0';
    }
    // Half the lines round up, at random: added, not branched on.
    const bool roundsUp = timestampRoundsUp(text, shape);
    char& last = start[pointAt + 3];
    if (roundsUp & (last == '9')) {
        return writeCarriedTimestamp(text, shape, out);
    }
    last = static_cast<char>(last + (roundsUp ? 1 : 0));
    return start + length;
}

// The last hhmmss written and its whole seconds as the row's text: the
// sentences of one second share their hhmmss, and its text is used again.
struct ClockText {
    std::uint64_t clock = 0; // the six characters; 0 for none, as six digits are never 0
    std::uint64_t text = 0;  // the field's first eight characters
};

// hours * 3600 + minutes * 60 + whole seconds of h S m S ss, on the digits.
inline std::uint32_t countsWholeSeconds(const char* time, const TimeLineShape& shape)
{
    const auto hours = static_cast<std::uint32_t>(time[0] - '0');
    const auto minutes = static_cast<std::uint32_t>(time[2] - '0');
    return hours * 3600 + minutes * 60 + static_cast<std::uint32_t>(digitsValue(time + 4, shape.countSecondsDigits));
}

// The same of hhmmss. Each digit's value in its byte, then each byte plus
// ten times the one before: bytes 0, 2 and 4 hold hh, mm and ss (at most
// 99, no carries between them; what the bytes past ss get does not matter).
inline std::uint32_t clockWholeSeconds(const char* time)
{
    const std::uint64_t values = loadEightChars(time) ^ kEightZeros;
    const std::uint64_t pairs = values * 10 + (values >> 8);
    const auto pairAt = [pairs](int at) { return static_cast<std::uint32_t>((pairs >> (8 * at)) & 0xFF); };
    return pairAt(0) * 3600 + pairAt(2) * 60 + pairAt(4);
}

// Whole seconds (below 10^8) as the field's first eight characters: the
// zeros in front made spaces, the last one kept.
inline std::uint64_t wholeSecondsText(std::uint32_t wholeSeconds)
{
    const std::uint64_t digits = eightDigitsText(wholeSeconds);
    const int zerosInFront = std::min(std::countr_zero(digits ^ kEightZeros) / 8, 7);
    return digits ^ (kZeroToSpace & firstBytesMask(zerosInFront));
}

// The text of hhmmss's whole seconds, from `kept` where it holds this hhmmss.
inline std::uint64_t clockWholeSecondsText(const char* time, ClockText& kept)
{
    const std::uint64_t clock = loadEightChars(time) & 0xFFFFFFFFFFFFULL;
    if (clock != kept.clock) {
        kept.clock = clock;
        kept.text = wholeSecondsText(clockWholeSeconds(time));
    }
    return kept.text;
}

// The three decimals of hhmmss.s, zeros added, in a word's low three bytes.
inline std::uint64_t secondsDecimalsText(const char* time, const TimeLineShape& shape)
{
    if (shape.counts) {
        return 0x303030;
    }
    const std::uint64_t typedMask = (std::uint64_t{1} << (8 * shape.secondsFractionDigits)) - 1;
    return (loadEightChars(time + 7) & typedMask) | (0x303030 & ~typedMask);
}

// Seconds of day right-aligned with three decimals: the whole seconds, the
// point and the decimals as typed. `kept` holds the text of the last
// hhmmss written.
inline char* writeSecondsOfDay(const char* time, const TimeLineShape& shape, ClockText& kept, char* out)
{
    const std::uint64_t whole = shape.counts ? wholeSecondsText(countsWholeSeconds(time, shape))
                                             : clockWholeSecondsText(time, kept);
    storeEightChars(whole, out);
    storeEightChars((secondsDecimalsText(time, shape) << 8) | '.', out + 8); // the caller leaves room past the field
    static_assert(kFieldWidth == 12);
    return out + kFieldWidth;
}

// The rows of the line converter's first two steps, put together from the
// writers above as formatTableLineReference puts its fields together. Each
// returns the row's length; `row` must have room for kMaxTableLineLength.

// A line of the common shape: `text` starts I.F S T S followed by the
// time, as the shape has it, with kTimeLineBytes bytes readable.
[[gnu::always_inline]] inline std::size_t writeTimeLineRow(const char* text, const TimeLineShape& shape,
                                                           ClockText& kept, char* row)
{
    char* end = writeTimestamp(text, shape, row);
    *end++ = ' ';
    end = writeSecondsOfDay(text + timeOffset(shape), shape, kept, end);
    *end++ = '\n';
    return static_cast<std::size_t>(end - row);
}

// A stamped line's row is put together from its first column and the
// space after it, then either the last row's second column (the line sets
// no time field) or the record's seconds of day (writeSecondColumnFast in
// table_format.h). Its first column, from I.F at `text` as for
// writeTimestamp: returns where the second column goes.
[[gnu::always_inline]] inline char* writeStampedFirstColumn(const char* text, const TimeLineShape& shape, char* row)
{
    char* const end = writeTimestamp(text, shape, row);
    *end = ' ';
    return end + 1;
}

// The second column of an earlier row, `lastRow` of `lastLength` bytes (0
// for none), and its line feed, copied to `out`: returns the row's end.
// Only a field of exactly kFieldWidth characters is copied, in one copy of
// a fixed size; for a wider one, or none, it returns null having written
// nothing.
[[gnu::always_inline]] inline char* copySecondColumn(const char* lastRow, std::size_t lastLength, char* out)
{
    constexpr std::size_t kSecondColumn = 1 + kFieldWidth + 1; // the space, the field, the line feed
    // A row is two fields of at least kFieldWidth characters and two more
    // bytes; a field wider than that has no space in front.
    if (lastLength == 0 || lastRow[lastLength - kSecondColumn] != ' ') {
        return nullptr;
    }
    std::memcpy(out, lastRow + lastLength - kSecondColumn + 1, kSecondColumn - 1);
    return out + kSecondColumn - 1;
}
