// formatFixed3Fast and formatFixed3TypedFast: the table formatter in
// integer arithmetic, from the binary value and from the typed digits.
//
// formatFixed3Fast
// Accepts: `value` zero, or finite and normal with
// 2^-11 <= |value| < 10^13 (binary exponent such that value = m * 2^-shift
// with m < 2^53 and 9 <= shift <= 63); declines anything else.
// Guarantee: when it returns non-null, the text written is exactly what
// formatFixed3Reference writes; when it declines, nothing written counts.
#include "common/arithmetic.h"
#include "common/planted_fault.h"
#include "common/swar_digits.h"
#include "format/table_format.h"
#include "format/wide_multiply.h"

#include <algorithm>
#include <iterator>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

// Decimal digits of n; 0 for 0.
int countDigits(std::uint64_t n)
{
    // log10 from the bit length, then one correction.
    const int guess = static_cast<int>(std::bit_width(n | 1) * 1233 >> 12);
    return guess + (n >= kPowersOfTen[guess] ? 1 : 0);
}

// A value written as "%12.3f" has at most 13 digits before the point here:
// thousandths < 10^16.
constexpr int kMaxIntegerDigits = 13;
constexpr std::uint64_t kThousandthsLimit = 10000000000000000ULL;

// Spaces over a staging area of whole words, in stores the compiler keeps
// inline.
template <std::size_t N>
void fillWithSpaces(char (&staging)[N])
{
    static_assert(N % 8 == 0);
    for (std::size_t i = 0; i < N; i += 8) {
        std::memcpy(staging + i, &kEightSpaces, 8);
    }
}
// writeFixedThousandths for thousandths < 10^8, which always fits the
// field: three spaces, five integer digits (the zeros in front made spaces,
// the last one kept), the point and three decimals, in two stores.
char* writeShortFixedThousandths(bool negative, std::uint32_t thousandths, char* out)
{
    const std::uint64_t digits = eightDigitsText(thousandths);
    const int zerosInFront = std::min(std::countr_zero(digits ^ kEightZeros) / 8, 4);
    const std::uint64_t spacesAndInteger =
        (((digits << 24) | 0x202020) ^ (firstBytesMask(3 + zerosInFront) & (kZeroToSpace << 24)));
    const std::uint64_t pointAndDecimals = ((digits >> 32) & 0xFFFFFF00ULL) | '.';
    storeEightChars(spacesAndInteger, out);
    storeEightChars(pointAndDecimals, out + 8); // the caller leaves room past the field
    if (negative) {
        out[2 + zerosInFront] = '-';
    }
    return out + kFieldWidth;
}

} // namespace

// The sixteen digits are laid out whole, the zeros in front become spaces,
// and one fixed-size copy takes the field.
char* writeFixedThousandths(bool negative, std::uint64_t thousandths, char* out)
{
    if (thousandths < 100000000) {
        return writeShortFixedThousandths(negative, static_cast<std::uint32_t>(thousandths), out);
    }
    const std::uint64_t firstEight = eightDigitsText(static_cast<std::uint32_t>(thousandths / 100000000));
    const std::uint64_t lastEight = eightDigitsText(static_cast<std::uint32_t>(thousandths % 100000000));
    // The zeros in front, read off the text: 0 to 7, as the first eight
    // digits are not all zeros.
    const int zerosInFront = std::countr_zero(firstEight ^ kEightZeros) / 8;
    const int integerDigits = kMaxIntegerDigits - zerosInFront;

    // [16 spaces][13 integer digits]['.'][3 decimals], then spare bytes.
    constexpr int kNumberStart = 16;
    constexpr int kNumberEnd = kNumberStart + kMaxIntegerDigits + 4;
    constexpr int kCopied = 24;
    char staging[48];
    static_assert(kNumberEnd + kCopied - kFieldWidth <= sizeof staging);
    fillWithSpaces(staging);
    storeEightChars(firstEight ^ (firstBytesMask(zerosInFront) & kZeroToSpace), staging + kNumberStart);
    const std::uint64_t fiveDigitsPointTwoDecimals = (lastEight & 0x000000FFFFFFFFFFULL) |
                                                     (std::uint64_t{'.'} << 40) |
                                                     ((lastEight & 0x00FFFF0000000000ULL) << 8);
    storeEightChars(fiveDigitsPointTwoDecimals, staging + kNumberStart + 8);
    staging[kNumberEnd - 1] = static_cast<char>(lastEight >> 56);
    if (negative) {
        staging[kNumberStart + zerosInFront - 1] = '-';
    }

    const int length = integerDigits + 4 + (negative ? 1 : 0);
    const int width = std::max(length, kFieldWidth);
    static_assert(kMaxIntegerDigits + 5 <= kCopied);
    std::memcpy(out, staging + kNumberEnd - width, kCopied); // the caller leaves room past the field
    return out + width;
}

// value = m * 2^-shift exactly. value * 10^4 = m * 10^4 * 2^-shift splits
// into tenThousandths (the whole part) and remainder / 2^shift (an exact
// binary fraction of one 10^-4 step).
//
// The 17-significant-digit form rounds value to a multiple of
// unit = 10^(k-17), k being the number of digits before the point (k <= 0
// below 1). Values below 10^13 only: then k <= 13, so 10^-4 is a
// multiple of unit and the fourth decimal lies within the 17 digits. The
// form then lands in the next 10^-4 step only when value lies less than
// unit/2 below that step, which in units of 2^-shift steps reads
//     (2^shift - remainder) * 2 * 10^(13-k) < 2^shift.
// Overflow: shift <= 63 keeps tenThousandths, remainder and 2^shift in 64
// bits, and the product above below 2^63 * 2 * 10^16 < 2^128. shift >= 9
// keeps m * 10^4 >> shift, with m * 10^4 < 2^67, in 64 bits; the bound
// of 10^13 is the stricter one.
char* formatFixed3Fast(double value, char* out)
{
    const DecodedDouble decoded = decodeDouble(value);
    const bool negative = decoded.negative;
    if (decoded.biasedExponent == 0 && decoded.fraction == 0) {
        return writeFixedThousandths(negative, 0, out);
    }
    const int shift = decoded.shift();
    if (decoded.biasedExponent == 0 || shift < 9 || shift > 63) {
        return nullptr; // a subnormal, or a shift that would overflow: |value| >= 2^44 or < 2^-11
    }
    const std::uint64_t m = decoded.significand();
    const WideProduct scaled = multiplyWide(m, 10000);
    const std::uint64_t one = std::uint64_t{1} << shift;
    std::uint64_t tenThousandths = (scaled.high << (64 - shift)) | (scaled.low >> shift);
    const std::uint64_t remainder = scaled.low & (one - 1);
    if (tenThousandths >= kPowersOfTen[17]) {
        return nullptr; // 10^13 or more
    }
    const std::uint64_t distance = one - remainder; // below the next 10^-4 step
    // unit/2 is at most half a step, so only the upper half of a step can
    // be that close.
    if (remainder != 0 && distance < one / 2) {
        // -3 .. 13: value >= 2^-11 gives tenThousandths >= 4; value < 10^13, <= 13.
        const int integerDigits = countDigits(tenThousandths) - 4;
        const WideProduct twiceDistanceInUnits = multiplyWide(distance, 2 * kPowersOfTen[13 - integerDigits]);
        if (twiceDistanceInUnits.high == 0 && twiceDistanceInUnits.low == one) {
            return nullptr; // a tie: leave it to the reference
        }
        tenThousandths += (twiceDistanceInUnits.high == 0 && twiceDistanceInUnits.low < one) ? 1 : 0;
    }
    // A fourth decimal of 5 or more rounds up (the canary's fault: 6 or more).
    const std::uint64_t thousandths = (tenThousandths + 5 - kPlantedFault) / 10;
    if (thousandths >= kThousandthsLimit) {
        return nullptr;
    }
    return writeFixedThousandths(negative, thousandths, out);
}

namespace {

// kTypedIntegerLimit in units of the last typed decimal, by decimals.
constexpr std::uint64_t kTypedLimits[] = {
    kTypedIntegerLimit * kPowersOfTen[0], kTypedIntegerLimit * kPowersOfTen[1], kTypedIntegerLimit * kPowersOfTen[2],
    kTypedIntegerLimit * kPowersOfTen[3], kTypedIntegerLimit * kPowersOfTen[4], kTypedIntegerLimit * kPowersOfTen[5],
    kTypedIntegerLimit * kPowersOfTen[6]};
static_assert(std::size(kTypedLimits) == kMaxTypedFractionDigits + 1);

// n / 10^exponent for exponent 1 to 3, by constants: a multiplication, not
// a division instruction.
std::uint64_t dividedByPowerOfTen(std::uint64_t n, int exponent)
{
    switch (exponent) {
    case 1:
        return n / 10;
    case 2:
        return n / 100;
    default:
        return n / 1000;
    }
}

// The typed text itself, laid out as printf would: the sign and integer
// digits as typed, the point, three decimals (zeros added), the last one
// raised by `roundUp`. Null where printf writes something else: a '+', zeros
// in front, or a carry out of the last decimal.
// Precondition: 16 bytes readable from typed.text; at most 10 integer digits.
char* copyTypedText(const TypedNumber& typed, bool roundUp, char* out)
{
    const char* const text = typed.text;
    const int sign = typed.negative ? 1 : 0;
    if (text[0] == '+' || (typed.integerDigits > 1 && text[sign] == '0')) {
        return nullptr;
    }
    // [spaces][sign, digits, '.', three decimals] ending at kNumberEnd.
    constexpr int kNumberEnd = 32;
    constexpr int kCopied = 24;
    char staging[kNumberEnd + 16];
    fillWithSpaces(staging);
    const int length = sign + typed.integerDigits + 4; // at most 15
    std::memcpy(staging + kNumberEnd - length, text, 16);
    if (typed.fractionDigits < 3 - kPlantedFault) { // the canary's fault: two decimals kept as typed
        staging[kNumberEnd - 4] = '.';
        for (int i = kNumberEnd - 3 + typed.fractionDigits; i < kNumberEnd; ++i) {
            staging[i] = '0';
        }
    }
    if (roundUp) {
        char& last = staging[kNumberEnd - 1];
        if (last == '9') {
            return nullptr;
        }
        ++last;
    }
    const int width = std::max(length, kFieldWidth);
    std::memcpy(out, staging + kNumberEnd - width, kCopied); // the caller leaves room past the field
    return out + width;
}

} // namespace

// formatFixed3TypedFast
// Precondition: typed.valid, and the value to be written is the double
// nearest to the typed number or, for a time of day, the binary sum
// hours * 3600 + minutes * 60 + seconds of non-negative fields.
// It accepts a number d below 2^33 with at most six decimals that is no
// exact half (a fourth decimal 5 with only zeros after it).
// Why the typed digits then decide: the double lies within 2^-21 of d (for
// the time of day, within 2^-32), and its 17-significant-digit form, with
// ten digits before the point at most, within 5 * 10^-8 of the double:
// together less than 10^-6. A number with at most six decimals that is no
// exact half lies at least 10^-6 from every rounding boundary of the third
// decimal, so the 17-digit form rounds to the same three decimals as d.
// Guarantee: when it returns non-null, the text written is exactly what
// formatFixed3Reference writes for the value.
char* formatFixed3TypedFast(const TypedNumber& typed, char* out)
{
    const int fractionDigits = typed.fractionDigits;
    if (fractionDigits > kMaxTypedFractionDigits || typed.digits >= kTypedLimits[fractionDigits]) {
        return nullptr;
    }
    std::uint64_t thousandths = 0;
    bool roundUp = false;
    if (fractionDigits <= 3) {
        thousandths = typed.digits * kPowersOfTen[3 - fractionDigits];
    } else {
        const std::uint64_t step = kPowersOfTen[fractionDigits - 3];
        thousandths = dividedByPowerOfTen(typed.digits, fractionDigits - 3);
        const std::uint64_t rest = typed.digits - thousandths * step;
        if (rest == step / 2) {
            return nullptr; // an exact half: the binary value decides
        }
        roundUp = rest > step / 2;
    }
    if (typed.text != nullptr) {
        if (char* const end = copyTypedText(typed, roundUp, out)) {
            return end;
        }
    }
    return writeFixedThousandths(typed.negative, thousandths + (roundUp ? 1 : 0), out);
}
