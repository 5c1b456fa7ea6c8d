#pragma once

// The arithmetic that the parser, the formatter and the line converter
// share: powers of ten, character classes, the layout of a double, and the
// bound up to which a typed number decides its own rounding.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

// 10^0 to 10^19, the largest power of ten below 2^64.
inline constexpr std::uint64_t kPowersOfTen[] = {1ULL,
                                                 10ULL,
                                                 100ULL,
                                                 1000ULL,
                                                 10000ULL,
                                                 100000ULL,
                                                 1000000ULL,
                                                 10000000ULL,
                                                 100000000ULL,
                                                 1000000000ULL,
                                                 10000000000ULL,
                                                 100000000000ULL,
                                                 1000000000000ULL,
                                                 10000000000000ULL,
                                                 100000000000000ULL,
                                                 1000000000000000ULL,
                                                 10000000000000000ULL,
                                                 100000000000000000ULL,
                                                 1000000000000000000ULL,
                                                 10000000000000000000ULL};

// 10^0 to 10^22, every power of ten that a double holds exactly. An integer
// below 2^53 divided by one of them rounds once, so the quotient is the
// double strtod gives for that decimal: Clinger's fast path (W. D.
// Clinger, "How to read floating point numbers accurately", 1990).
inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// ASCII classes, independent of the locale.
constexpr bool isDigit(char c)
{
    return static_cast<unsigned char>(c - '0') < 10;
}

// What sscanf skips before a conversion and what ends a "%s": isspace in
// the C locale.
constexpr bool isScanfBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// What ends a field of a log line: those blanks, and the comma, which the
// parser turns into one. A table, as the parser asks it for every byte.
inline constexpr std::array<bool, 256> kLogBlanks = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[static_cast<std::size_t>(c)] = isScanfBlank(static_cast<char>(c)) || c == ',';
    }
    return table;
}();

constexpr bool isLogBlank(char c)
{
    return kLogBlanks[static_cast<unsigned char>(c)];
}

// IEEE 754 binary64: a normal value is (2^52 + fraction) * 2^(biased
// exponent - 1075).
inline constexpr int kSignificandBits = 52;
inline constexpr int kExponentBias = 1023;
inline constexpr std::uint64_t kImplicitBit = std::uint64_t{1} << kSignificandBits;
// 53 bits of precision, the implicit bit included: every integer up to
// 2^53 is a double exactly (the bound of Clinger's fast path above).
inline constexpr int kPrecisionBits = kSignificandBits + 1;
inline constexpr std::uint64_t kLargestExactInteger = std::uint64_t{1} << kPrecisionBits;
// The biased exponent of infinities and NaNs (all ones), and the top bit of
// the fraction, which makes a NaN quiet.
inline constexpr int kNonFiniteExponent = 0x7FF;
inline constexpr std::uint64_t kQuietNanBit = kImplicitBit >> 1;

struct DecodedDouble {
    bool negative;
    int biasedExponent;     // 0 for zeros and subnormals, kNonFiniteExponent for inf and NaN
    std::uint64_t fraction; // the stored 52 bits
    // For a normal value: |value| = significand * 2^-shift.
    std::uint64_t significand() const { return fraction | kImplicitBit; }
    int shift() const { return kExponentBias + kSignificandBits - biasedExponent; }
};

inline DecodedDouble decodeDouble(double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    return {(bits >> 63) != 0, static_cast<int>((bits >> kSignificandBits) & kNonFiniteExponent),
            bits & (kImplicitBit - 1)};
}

// A typed number below this, with at most six decimals, decides the
// rounding of its third decimal by its digits alone (see
// formatFixed3TypedFast): 2^33, so that its double lies within 2^-21 of it.
inline constexpr std::uint64_t kTypedIntegerLimit = std::uint64_t{1} << 33;
inline constexpr int kTypedIntegerDigits = 10; // of the limit, the most such a number has
static_assert(kTypedIntegerLimit >= kPowersOfTen[kTypedIntegerDigits - 1] &&
              kTypedIntegerLimit < kPowersOfTen[kTypedIntegerDigits]);
inline constexpr int kMaxTypedFractionDigits = 6;
