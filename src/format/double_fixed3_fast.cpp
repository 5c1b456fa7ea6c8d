// formatFixed3Fast: any double to the table's "%12.3f" text, in integer
// arithmetic on its binary value.
//
// Accepts: every double (zero, subnormal, normal, infinite, NaN).
// Guarantee: writes exactly what formatFixed3Reference writes for the value
// (at most kMaxFixedValueLength - 4 characters, plus scratch up to
// kMaxFixedValueLength) and returns the end of the text.
//
// The value is m * 2^-shift with m < 2^53:
// - below 2^-11 in magnitude (zero and subnormals included) its
//   17-significant-digit form is below 0.0005: "0.000" with its sign;
// - from 2^-11 to 2^44, the usual case (the "window": shift from 9 to 63,
//   formatWindow), one 128-bit product gives the value in ten-thousandths
//   and the exact remainder;
// - from 2^44 on, and the window's values from just below 10^13, the
//   exact decimal expansion of the value, by schoolbook big-integer
//   arithmetic, is rounded as the reference rounds the digits snprintf
//   gives (formatExact): slow, and rare in a log;
// - infinities and NaNs are written as printf writes them.
// The window is the fixed-precision idea of Ryu printf (Adams, 2019) with
// one factor, 10^4: the digits from one multiplication, the rounding
// decided on the exact remainder. formatExact is the exact big-integer
// expansion of Steele and White's Dragon4, without its digit search.
#include "common/arithmetic.h"
#include "common/planted_fault.h"
#include "format/table_format.h"
#include "format/wide_multiply.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kMinWindowShift = 9;
constexpr int kMaxWindowShift = 63;

// Decimal digits of n; 0 for 0.
int countDigits(std::uint64_t n)
{
    // log10 from the bit length (1233 / 4096 is just below log10 2), then
    // one correction: the integer log10 of Bit Twiddling Hacks.
    const int guess = static_cast<int>(std::bit_width(n | 1) * 1233 >> 12);
    return guess + (n >= kPowersOfTen[guess] ? 1 : 0);
}

char* padToField(const char* text, int length, char* out)
{
    for (int i = length; i < kFieldWidth; ++i) {
        *out++ = ' ';
    }
    std::memcpy(out, text, static_cast<std::size_t>(length));
    return out + length;
}

// printf's "%.3f" of an infinity or a NaN; a NaN keeps its sign bit.
char* writeNonFinite(bool negative, bool isNan, char* out)
{
    const char* const text = isNan ? "-nan" : "-inf";
    return negative ? padToField(text, 4, out) : padToField(text + 1, 3, out);
}

// Big unsigned integers in 32-bit limbs, least significant first: enough
// for m * 2^971 (below 2^1024) and for m * 5^shift with shift <= 63.
constexpr int kMaxLimbs = 34;
struct BigInteger {
    std::uint32_t limbs[kMaxLimbs] = {};
    int size = 0;
};

void multiplySmall(BigInteger& n, std::uint32_t factor)
{
    std::uint64_t carry = 0;
    for (int i = 0; i < n.size; ++i) {
        const std::uint64_t product = std::uint64_t{n.limbs[i]} * factor + carry;
        n.limbs[i] = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0) {
        n.limbs[n.size++] = static_cast<std::uint32_t>(carry);
    }
}

void shiftLeft(BigInteger& n, int bits)
{
    const int limbShift = bits / 32;
    const int bitShift = bits % 32;
    if (bitShift != 0) {
        multiplySmall(n, std::uint32_t{1} << bitShift);
    }
    if (limbShift > 0 && n.size > 0) {
        std::memmove(n.limbs + limbShift, n.limbs, sizeof(std::uint32_t) * static_cast<std::size_t>(n.size));
        std::fill(n.limbs, n.limbs + limbShift, 0U);
        n.size += limbShift;
    }
}

// n /= divisor, returning the remainder.
std::uint32_t divideSmall(BigInteger& n, std::uint32_t divisor)
{
    std::uint64_t remainder = 0;
    for (int i = n.size - 1; i >= 0; --i) {
        const std::uint64_t part = (remainder << 32) | n.limbs[i];
        n.limbs[i] = static_cast<std::uint32_t>(part / divisor);
        remainder = part % divisor;
    }
    while (n.size > 0 && n.limbs[n.size - 1] == 0) {
        --n.size;
    }
    return static_cast<std::uint32_t>(remainder);
}

// Decimal digits come off nine at a time: 10^9 is the largest power of ten
// below 2^32, a limb's range.
constexpr int kDigitsPerChunk = 9;
constexpr int kMaxDecimalDigits = kDigitsPerChunk * (kMaxLimbs + 1);
static_assert(kPowersOfTen[kDigitsPerChunk + 1] >> 32 != 0 && kPowersOfTen[kDigitsPerChunk] >> 32 == 0);

// The decimal digits of n, most significant first, none in front; returns
// their count. `digits` must hold kMaxDecimalDigits.
int decimalDigits(BigInteger n, char* digits)
{
    char reversed[kMaxDecimalDigits];
    int count = 0;
    while (n.size > 0) {
        std::uint32_t chunk = divideSmall(n, static_cast<std::uint32_t>(kPowersOfTen[kDigitsPerChunk]));
        for (int i = 0; i < kDigitsPerChunk; ++i) {
            reversed[count++] = static_cast<char>('0' + chunk % 10);
            chunk /= 10;
        }
    }
    while (count > 0 && reversed[count - 1] == '0') {
        --count;
    }
    std::reverse_copy(reversed, reversed + count, digits);
    return count;
}

// m * 2^-shift for a value of at least 1 (shift <= 52), exactly: its
// decimal expansion, rounded to 17 significant digits (to nearest, ties
// to even, as snprintf's "%.16e" rounds), then to three decimals by the
// table's rule.
char* formatExact(bool negative, std::uint64_t m, int shift, char* out)
{
    BigInteger n;
    n.limbs[0] = static_cast<std::uint32_t>(m);
    n.limbs[1] = static_cast<std::uint32_t>(m >> 32);
    n.size = n.limbs[1] != 0 ? 2 : 1;
    int decimals = 0;
    if (shift > 0) {
        // m / 2^shift = m * 5^shift / 10^shift.
        for (int i = 0; i < shift; ++i) {
            multiplySmall(n, 5);
        }
        decimals = shift;
    } else {
        shiftLeft(n, -shift);
    }
    char digits[kMaxDecimalDigits];
    int count = decimalDigits(n, digits);
    int integerDigits = count - decimals; // at least 1: the value is at least 1

    // The 17-significant-digit form: digits past the 17th dropped, the
    // 17th raised where they are more than half of it, or exactly half and
    // the 17th odd.
    if (count > kSignificantDigits) {
        const char first = digits[kSignificantDigits];
        const bool restNonZero = std::any_of(digits + kSignificantDigits + 1, digits + count,
                                             [](char c) { return c != '0'; });
        const bool odd = ((digits[kSignificantDigits - 1] - '0') & 1) != 0;
        const bool up = first > '5' || (first == '5' && (restNonZero || odd));
        count = kSignificantDigits;
        if (up) {
            int i = count - 1;
            while (i >= 0 && digits[i] == '9') {
                digits[i--] = '0';
            }
            if (i < 0) {
                std::memmove(digits + 1, digits, static_cast<std::size_t>(count));
                digits[0] = '1';
                ++integerDigits;
            } else {
                ++digits[i];
            }
        }
    }

    // Integer part and three decimals of the form, zeros past its digits;
    // then a fourth decimal of 5 or more raises the magnitude.
    char text[kMaxFixedValueLength];
    char* const fixedDigits = text + 2; // room for a sign and a carry
    const int fixedLength = integerDigits + 3;
    for (int i = 0; i < fixedLength; ++i) {
        fixedDigits[i] = i < count ? digits[i] : '0';
    }
    char* start = fixedDigits;
    int length = fixedLength;
    if (fixedLength < count && digits[fixedLength] >= '5') {
        int i = fixedLength - 1;
        while (i >= 0 && fixedDigits[i] == '9') {
            fixedDigits[i--] = '0';
        }
        if (i >= 0) {
            ++fixedDigits[i];
        } else {
            *--start = '1'; // 999.9996 becomes 1000.000
            ++length;
        }
    }
    // The point goes in before the three decimals.
    std::memmove(start + length - 2, start + length - 3, 3);
    start[length - 3] = '.';
    ++length;
    if (negative) {
        *--start = '-';
        ++length;
    }
    return padToField(start, length, out);
}

// Per shift of the window, the distance below the next step of 10^-4 (in
// units of 2^-shift) from which on the 17-significant-digit form cannot
// reach that step: half a unit of the form at the largest exponent a value
// of that shift can have, rounded up. Most values are farther than that,
// and the exact test is skipped.
constexpr std::array<std::uint64_t, kMaxWindowShift + 1> kNearStepLimits = [] {
    std::array<std::uint64_t, kMaxWindowShift + 1> limits{};
    for (int shift = kMinWindowShift; shift <= kMaxWindowShift; ++shift) {
        // The value lies below 2^(53 - shift), so its exponent is at most
        // that of the largest power of ten below it (and at most 12 in the
        // window: larger values go to formatExact).
        double bound = 1.0;
        for (int i = shift; i < kPrecisionBits; ++i) {
            bound *= 2.0;
        }
        for (int i = kPrecisionBits; i < shift; ++i) {
            bound /= 2.0;
        }
        int largestExponent = -20;
        double power = 1e-20;
        while (power * 10.0 < bound && largestExponent < 12) {
            power *= 10.0;
            ++largestExponent;
        }
        const std::uint64_t twiceUnitsPerStep = 2 * kPowersOfTen[12 - largestExponent];
        const std::uint64_t one = std::uint64_t{1} << shift;
        limits[static_cast<std::size_t>(shift)] = (one + twiceUnitsPerStep - 1) / twiceUnitsPerStep;
    }
    return limits;
}();

// value = m * 2^-shift exactly, 2^-11 <= value < 2^44. value * 10^4 =
// m * 10^4 * 2^-shift splits into tenThousandths (the whole part) and
// remainder / 2^shift (an exact binary fraction of one 10^-4 step).
//
// The 17-significant-digit form rounds value to a multiple of
// unit = 10^(k-17), k being the number of digits before the point (k <= 0
// below 1). Below 10^13, k <= 13, so 10^-4 is a multiple of unit and the
// fourth decimal lies within the 17 digits. The form then lands in the
// next 10^-4 step only when value lies less than unit/2 below that step,
// which in units of 2^-shift steps reads
//     (2^shift - remainder) * 2 * 10^(13-k) < 2^shift,
// or exactly on it at a tie, which snprintf breaks to the even 17th digit.
// Below k = 13 there are no ties: at a tie, 2 * 10^(17-k) * value equals
// 2 * step * 10^(17-k) - 1, which leaves a remainder of 4 when divided by
// 5, as step * 10^4 is an integer and 13 - k >= 1; but value is a binary
// fraction, so that product, an integer, is divisible by 5^(17-k). At
// k = 13 the tie does not matter (below). Values from just below 10^13 on
// go to formatExact.
// Why the integers fit: shift <= 63 keeps tenThousandths, remainder and
// 2^shift in 64 bits, and the product above below
// 2^63 * 2 * 10^16 < 2^128; shift >= 9 keeps m * 10^4 >> shift, with
// m * 10^4 < 2^67, in 64 bits.
char* formatWindow(bool negative, std::uint64_t m, int shift, char* out)
{
    const WideProduct scaled = multiplyWide(m, kPowersOfTen[4]);
    const std::uint64_t one = std::uint64_t{1} << shift;
    std::uint64_t tenThousandths = (scaled.high << (64 - shift)) | (scaled.low >> shift);
    const std::uint64_t remainder = scaled.low & (one - 1);
    if (tenThousandths >= kPowersOfTen[kSignificantDigits] - 10) {
        return formatExact(negative, m, shift, out); // from 10^13 - 10^-3: the form may need 14 digits
    }
    const std::uint64_t distance = one - remainder; // below the next 10^-4 step
    if (remainder != 0 && distance < kNearStepLimits[static_cast<std::size_t>(shift)]) {
        // -3 .. 13: value >= 2^-11 gives tenThousandths >= 4.
        const int integerDigits = countDigits(tenThousandths) - 4;
        const std::uint64_t unitsPerStep = kPowersOfTen[kSignificantDigits - 4 - integerDigits]; // 10^(13-k)
        const WideProduct twiceDistanceInUnits = multiplyWide(distance, 2 * unitsPerStep);
        // At a tie, which is left as it is, 17 - k = 4: value * 10^4 ends
        // in one half, so its fraction is an odd multiple of 1/32 (the
        // dyadic fractions f with 10^4 * f - 1/2 an integer): its fourth
        // decimal is 2 or 7, which the rule rounds the same whether the
        // 17th digit is raised or not.
        tenThousandths += (twiceDistanceInUnits.high == 0 && twiceDistanceInUnits.low < one) ? 1 : 0;
    }
    // A fourth decimal of 5 or more rounds up (the canary's fault: 6 or
    // more); below 10^16 - 1 thousandths.
    return writeFixedThousandths(negative, (tenThousandths + 5 - kPlantedFault) / 10, out);
}

} // namespace

char* formatFixed3Fast(double value, char* out)
{
    const DecodedDouble decoded = decodeDouble(value);
    const bool negative = decoded.negative;
    const int biasedExponent = decoded.biasedExponent;
    const std::uint64_t fraction = decoded.fraction;
    const int shift = decoded.shift(); // 1075 for zero and subnormals
    const std::uint64_t m = decoded.significand();
    if (shift >= kMinWindowShift && shift <= kMaxWindowShift) {
        return formatWindow(negative, m, shift, out);
    }
    if (shift > kMaxWindowShift) {
        return writeFixedThousandths(negative, 0, out); // below 2^-11
    }
    if (biasedExponent == kNonFiniteExponent) {
        return writeNonFinite(negative, fraction != 0, out);
    }
    return formatExact(negative, m, shift, out);
}
