// The rare cases of writeTimestamp (time_line_format.h), out of line so
// that the common one stays small where it is inlined: an exact half, and
// a raise that carries.
#include "format/time_line_format.h"

#include "common/arithmetic.h"

#include <cstdint>

// I.F is an exact half: its last decimal is a 5 in the fourth place. The
// double x that stands for it lies within half a unit in the last place of
// it, above or below, and the reference raises the third decimal when x's
// 17-significant-digit form is at least I.F, that is when
//     x >= I.F - unit / 2,   unit = 10^(k-17)
// for the k integer digits of I.F (k <= 10: I.F is a multiple of unit).
// With x = m * 2^-s (20 <= s <= 52 for 1 <= x < 2^33) and N the digits of
// I.F, the difference times 2 * 10^(17-k) * 2^s is an integer:
//     2 * (m * 10^f - N * 2^s) * 10^(17-k-f) + 2^s.
// m * 10^f - N * 2^s is x - I.F in units of 10^-f * 2^-s, at most 10^f / 2
// in size, so 64-bit arithmetic that wraps gives it exactly, and the whole
// stays within 10^16 + 2^52. It is never 0 (no tie): 17-k-f >= 1 puts a
// factor 5 in the first term that 2^s lacks.
[[gnu::noinline, gnu::cold]] bool exactHalfRoundsUp(const char* text, const TimeLineShape& shape)
{
    const int fractionDigits = shape.fractionDigits;
    const std::uint64_t digits = timestampDigits(text, shape);
    const double value = timestampValue(text, shape);
    const DecodedDouble decoded = decodeDouble(value); // positive and normal
    const int shift = decoded.shift();
    const std::uint64_t m = decoded.significand();
    const auto difference = static_cast<std::int64_t>(m * kPowersOfTen[fractionDigits] - (digits << shift));
    const int scaleDigits = kSignificantDigits - shape.integerDigits - fractionDigits; // 17-k-f
    const auto scale = static_cast<std::int64_t>(kPowersOfTen[scaleDigits]);
    return 2 * difference * scale + (std::int64_t{1} << shift) > 0;
}

char* writeCarriedTimestamp(const char* text, const TimeLineShape& shape, char* out)
{
    const std::uint64_t thousandths = integerPart(text, shape) * 1000 + digitsValue(text + shape.integerDigits + 1, 3);
    return writeFixedThousandths(false, thousandths + 1, out);
}
