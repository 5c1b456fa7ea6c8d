#pragma once

// Where the parts of a line of the common shape lie, and the values of
// their digits. The line converter finds the shape
// (convert/time_line_reading.h) and fills the record from these values;
// the row's writers for the shape (format/time_line_format.h) write the row
// from the same bytes. The shape, in a line's first kTimeLineBytes bytes:
//     I.F S T S hhmmss.s E     or
//     I.F S T S hhmmss E       or, as in GSV sentences,
//     I.F S T S h S m S ss E
// A stamped line begins I.F S T S and goes on otherwise.

#include "common/arithmetic.h"
#include "common/swar_digits.h"

#include <cstddef>
#include <cstdint>

// The shape lies in the first 41 bytes at most: 18 for I.F S, 8 for T S,
// then 15 from hhmmss up to the last byte of the word that holds s.
inline constexpr std::size_t kTimeLineBytes = 18 + 8 + 15;

struct TimeLineShape {
    int integerDigits;         // of I: 1 to 10
    int fractionDigits;        // of F: 1 to 6
    int tagLength;             // of T: 1 to 7
    bool counts;               // h S m S ss, not hhmmss.s
    int secondsFractionDigits; // of hhmmss.s: 0 to 3
    int countSecondsDigits;    // of h S m S ss: 1 or 2
};

// Where T and the time of day begin.
constexpr int tagOffset(const TimeLineShape& shape)
{
    return shape.integerDigits + shape.fractionDigits + 2;
}
constexpr int timeOffset(const TimeLineShape& shape)
{
    return tagOffset(shape) + shape.tagLength + 1;
}

// The value of `count` (1 to 8) digits at `text`, eight bytes readable.
inline std::uint64_t digitsValue(const char* text, int count)
{
    return leadingDigitsValue(loadEightChars(text), count);
}

// The value of I.
inline std::uint64_t integerPart(const char* text, const TimeLineShape& shape)
{
    const int integerDigits = shape.integerDigits;
    return integerDigits <= 8
               ? digitsValue(text, integerDigits)
               : digitsValue(text, 8) * kPowersOfTen[integerDigits - 8] + digitsValue(text + 8, integerDigits - 8);
}

// All the digits of I.F as one integer: below 2^33 * 10^6 < 2^53.
inline std::uint64_t timestampDigits(const char* text, const TimeLineShape& shape)
{
    return integerPart(text, shape) * kPowersOfTen[shape.fractionDigits] +
           digitsValue(text + shape.integerDigits + 1, shape.fractionDigits);
}

// I.F as the double strtod reads: its digits over 10^decimals, both exact,
// so the one division rounds as strtod does (Clinger's fast path).
inline double timestampValue(const char* text, const TimeLineShape& shape)
{
    return static_cast<double>(timestampDigits(text, shape)) / kExactPowersOfTen[shape.fractionDigits];
}
