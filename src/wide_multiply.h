#pragma once

// Unsigned 128-bit integers for exact wide products.
//
// Uint128 is the compiler's unsigned __int128 where the target has one (the
// 64-bit targets), and Uint128Portable elsewhere (32-bit targets).
// Uint128Portable is two 64-bit halves with the same results for what it
// offers: construction from a 64-bit value, truncation back to 64 bits
// (static_cast), + - * & (wrapping modulo 2^128), << and >> by 0 to 127
// bits, and comparisons. There is no division. Defining
// NMEACLOCK_PORTABLE_UINT128 makes Uint128 the portable type on every
// target, to test it where it is not the default.

#include <compare>
#include <cstdint>

struct Uint128Portable {
    std::uint64_t high = 0;
    std::uint64_t low = 0;

    constexpr Uint128Portable() = default;
    // Implicit, as an integer promotion would be.
    // cppcheck-suppress noExplicitConstructor
    constexpr Uint128Portable(std::uint64_t value) : low(value) {}
    constexpr Uint128Portable(std::uint64_t highHalf, std::uint64_t lowHalf) : high(highHalf), low(lowHalf) {}

    constexpr explicit operator std::uint64_t() const { return low; }

    friend constexpr bool operator==(Uint128Portable, Uint128Portable) = default;
    friend constexpr std::strong_ordering operator<=>(Uint128Portable a, Uint128Portable b)
    {
        return a.high != b.high ? a.high <=> b.high : a.low <=> b.low;
    }
};

// The exact product of two 64-bit values, from four 32-bit products.
constexpr Uint128Portable wideMultiplyPortable(std::uint64_t a, std::uint64_t b)
{
    constexpr std::uint64_t kLow32 = 0xFFFFFFFFu;
    const std::uint64_t aLow = a & kLow32;
    const std::uint64_t aHigh = a >> 32;
    const std::uint64_t bLow = b & kLow32;
    const std::uint64_t bHigh = b >> 32;
    const std::uint64_t lowLow = aLow * bLow;
    const std::uint64_t highLow = aHigh * bLow;
    const std::uint64_t lowHigh = aLow * bHigh;
    const std::uint64_t highHigh = aHigh * bHigh;
    // The middle column: three terms below 2^32 each, so it cannot wrap.
    const std::uint64_t middle = (lowLow >> 32) + (highLow & kLow32) + (lowHigh & kLow32);
    return {highHigh + (highLow >> 32) + (lowHigh >> 32) + (middle >> 32), (middle << 32) | (lowLow & kLow32)};
}

constexpr Uint128Portable operator+(Uint128Portable a, Uint128Portable b)
{
    const std::uint64_t low = a.low + b.low;
    return {a.high + b.high + (low < a.low ? 1u : 0u), low};
}

constexpr Uint128Portable operator-(Uint128Portable a, Uint128Portable b)
{
    return {a.high - b.high - (a.low < b.low ? 1u : 0u), a.low - b.low};
}

constexpr Uint128Portable operator*(Uint128Portable a, Uint128Portable b)
{
    const Uint128Portable lowProduct = wideMultiplyPortable(a.low, b.low);
    return {lowProduct.high + a.high * b.low + a.low * b.high, lowProduct.low};
}

constexpr Uint128Portable operator&(Uint128Portable a, Uint128Portable b)
{
    return {a.high & b.high, a.low & b.low};
}

constexpr Uint128Portable operator<<(Uint128Portable a, int shift)
{
    if (shift == 0) {
        return a;
    }
    if (shift >= 64) {
        return {a.low << (shift - 64), 0};
    }
    return {(a.high << shift) | (a.low >> (64 - shift)), a.low << shift};
}

constexpr Uint128Portable operator>>(Uint128Portable a, int shift)
{
    if (shift == 0) {
        return a;
    }
    if (shift >= 64) {
        return {0, a.high >> (shift - 64)};
    }
    return {a.high >> shift, (a.low >> shift) | (a.high << (64 - shift))};
}

#if defined(__SIZEOF_INT128__) && !defined(NMEACLOCK_PORTABLE_UINT128)
// GCC and Clang both have it; __extension__ keeps -Wpedantic quiet.
__extension__ typedef unsigned __int128 Uint128;
#else
using Uint128 = Uint128Portable;
#endif

// The exact product of two 64-bit values.
constexpr Uint128 wideMultiply(std::uint64_t a, std::uint64_t b)
{
    return static_cast<Uint128>(a) * b;
}
