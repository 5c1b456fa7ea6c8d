#pragma once

#include <cstdint>

// A 128-bit unsigned product, as two 64-bit halves.
struct WideProduct {
    std::uint64_t high;
    std::uint64_t low;
};

// a * b in full from four 32-bit products, for compilers without a 128-bit
// type (32-bit targets).
inline WideProduct multiplyWidePortable(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t aLow = a & 0xFFFFFFFFu;
    const std::uint64_t aHigh = a >> 32;
    const std::uint64_t bLow = b & 0xFFFFFFFFu;
    const std::uint64_t bHigh = b >> 32;
    const std::uint64_t lowLow = aLow * bLow;
    const std::uint64_t highLow = aHigh * bLow;
    const std::uint64_t lowHigh = aLow * bHigh;
    // The three middle terms, each below 2^32, cannot carry out of 64 bits.
    const std::uint64_t middle = (lowLow >> 32) + (highLow & 0xFFFFFFFFu) + (lowHigh & 0xFFFFFFFFu);
    return {aHigh * bHigh + (highLow >> 32) + (lowHigh >> 32) + (middle >> 32),
            (middle << 32) | (lowLow & 0xFFFFFFFFu)};
}

// a * b in full: one instruction where the compiler has a 128-bit type.
inline WideProduct multiplyWide(std::uint64_t a, std::uint64_t b)
{
#if defined(__SIZEOF_INT128__)
    __extension__ using UInt128 = unsigned __int128; // __extension__ keeps -Wpedantic quiet
    const UInt128 product = static_cast<UInt128>(a) * b;
    return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
    return multiplyWidePortable(a, b);
#endif
}
