// formatFixed3TypedFast, the table formatter from the typed digits, and
// writeFixedThousandths, the writer behind the fast paths. The binary
// value's formatter is double_fixed3_fast.cpp.
#include "common/arithmetic.h"
#include "common/planted_fault.h"
#include "common/swar_digits.h"
#include "format/table_format.h"

#include <algorithm>
#include <iterator>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

// A value written as "%12.3f" has at most 13 digits before the point here:
// thousandths < 10^16.
constexpr int kMaxIntegerDigits = 13;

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
    const std::uint64_t spacesAndInteger = (((digits << 24) | 0x202020) ^
                                            (firstBytesMask(3 + zerosInFront) & (kZeroToSpace << 24)));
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
    constexpr std::uint64_t kEightDigits = kPowersOfTen[8];
    if (thousandths < kEightDigits) {
        return writeShortFixedThousandths(negative, static_cast<std::uint32_t>(thousandths), out);
    }
    const std::uint64_t firstEight = eightDigitsText(static_cast<std::uint32_t>(thousandths / kEightDigits));
    const std::uint64_t lastEight = eightDigitsText(static_cast<std::uint32_t>(thousandths % kEightDigits));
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
    const std::uint64_t fiveDigitsPointTwoDecimals = (lastEight & 0x000000FFFFFFFFFFULL) | (std::uint64_t{'.'} << 40) |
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

namespace {

// kTypedIntegerLimit in units of the last typed decimal, by decimals.
constexpr std::uint64_t kTypedLimits[] = {kTypedIntegerLimit * kPowersOfTen[0], kTypedIntegerLimit* kPowersOfTen[1],
                                          kTypedIntegerLimit* kPowersOfTen[2],  kTypedIntegerLimit* kPowersOfTen[3],
                                          kTypedIntegerLimit* kPowersOfTen[4],  kTypedIntegerLimit* kPowersOfTen[5],
                                          kTypedIntegerLimit* kPowersOfTen[6]};
static_assert(std::size(kTypedLimits) == kMaxTypedFractionDigits + 1);

// n / 10^exponent for exponent 1 to 3, by constants: a multiplication, not
// a division instruction.
std::uint64_t dividedByPowerOfTen(std::uint64_t n, int exponent)
{
    switch (exponent) {
    case 1:
        return n / kPowersOfTen[1];
    case 2:
        return n / kPowersOfTen[2];
    default:
        return n / kPowersOfTen[3];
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
    // Spaces, then the text itself: the point and three decimals end it.
    const int length = sign + typed.integerDigits + 4; // at most 15
    const int padding = std::max(kFieldWidth - length, 0);
    std::memcpy(out, &kEightSpaces, 8);
    std::memcpy(out + 8, &kEightSpaces, 8);
    char* const number = out + padding;
    std::memcpy(number, text, 16); // the caller leaves room past the field
    char* const point = number + length - 4;
    if (typed.fractionDigits < 3 - kPlantedFault) { // the canary's fault: two decimals kept as typed
        // ".000" with the typed decimals kept, in one word: no loop, which
        // the compiler would make a call.
        const std::uint64_t typedDecimals = (std::uint64_t{1} << (8 * (1 + typed.fractionDigits))) - 0x100;
        const std::uint64_t pointAndZeros = 0x3030302EULL; // ".000" in memory order
        const std::uint64_t word = loadEightChars(point);
        const std::uint64_t keptBytes = typedDecimals | ~std::uint64_t{0xFFFFFFFF};
        storeEightChars((word & keptBytes) | (pointAndZeros & ~typedDecimals), point);
    }
    if (roundUp) {
        char& last = point[3];
        if (last == '9') {
            return nullptr;
        }
        ++last;
    }
    return number + length;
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
