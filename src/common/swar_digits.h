#pragma once

// Eight decimal digits at a time in one 64-bit word ("SWAR": SIMD within a
// register), in both directions. Words hold text in memory order: the first
// character in the lowest byte, whatever the machine's byte order.

#include <bit>
#include <cstdint>
#include <cstring>

inline constexpr std::uint64_t kEightZeros = 0x3030303030303030ULL;  // "00000000"
inline constexpr std::uint64_t kEightSpaces = 0x2020202020202020ULL; // eight ' '
inline constexpr std::uint64_t kZeroToSpace = 0x1010101010101010ULL; // XOR turns '0' into ' '

// The first `count` bytes of a word (0 to 8), without a branch: two shifts
// of at most 32 bits each stay defined when `count` is 8.
constexpr std::uint64_t firstBytesMask(int count)
{
    return ((std::uint64_t{1} << (4 * count)) << (4 * count)) - 1;
}

inline std::uint64_t loadEightChars(const char* text)
{
    std::uint64_t word = 0;
    std::memcpy(&word, text, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    return word;
}

inline void storeEightChars(std::uint64_t word, char* text)
{
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    std::memcpy(text, &word, sizeof word);
}

// The top bit of every byte that is not an ASCII digit, all bytes at once.
inline std::uint64_t nonDigitBytes(std::uint64_t word)
{
    const std::uint64_t values = word ^ kEightZeros; // a digit becomes 0..9
    // A byte is no digit if it is 10..127 (adding 118 sets its top bit) or
    // 128..255 (its top bit is set); masking first keeps carries in the byte.
    return (((values & 0x7F7F7F7F7F7F7F7FULL) + 0x7676767676767676ULL) | values) & 0x8080808080808080ULL;
}

// How many of the eight characters, from the first, are ASCII digits.
inline int leadingDigitCount(std::uint64_t word)
{
    return std::countr_zero(nonDigitBytes(word)) / 8; // 64 / 8 when all are digits
}

// The value of the first `count` (1 to 8) characters, all digits.
//
// The eight-digits-at-once conversion is the known technique from fast
// number parsing (Lemire's SWAR parse of eight digits): neighbouring digits
// combine into pairs, pairs into fours, fours into eight, with three
// multiplications in all.
inline std::uint32_t leadingDigitsValue(std::uint64_t word, int count)
{
    std::uint64_t values = (word ^ kEightZeros) << (8 * (8 - count)); // zeros in front
    values = values * 10 + (values >> 8);                             // pairs
    const std::uint64_t pairMask = 0x000000FF000000FFULL;
    const std::uint64_t hundredsAndMillions = 100 + (1000000ULL << 32);
    const std::uint64_t onesAndTenThousands = 1 + (10000ULL << 32);
    return static_cast<std::uint32_t>(
        ((values & pairMask) * hundredsAndMillions + ((values >> 16) & pairMask) * onesAndTenThousands) >> 32);
}

// `n` (below 10^8) as eight digits, zeros in front: split into halves of
// four digits, then into pairs, then into digits, all lanes of the word at
// once. Each division by a constant is a multiplication and a shift
// (Granlund and Montgomery's division by invariant integers, 1994) that is
// exact for the lane's range (below 10^4, below 100).
inline std::uint64_t eightDigitsText(std::uint32_t n)
{
    const std::uint32_t firstFour = n / 10000;
    std::uint64_t lanes = firstFour | (static_cast<std::uint64_t>(n - firstFour * 10000) << 32);
    std::uint64_t quotients = ((lanes * 10486) >> 20) & 0x0000007F0000007FULL; // v / 100 for v < 10^4
    lanes = quotients | ((lanes - quotients * 100) << 16);
    quotients = ((lanes * 103) >> 10) & 0x000F000F000F000FULL; // v / 10 for v < 100
    lanes = quotients | ((lanes - quotients * 10) << 8);
    return lanes + kEightZeros;
}

// Eight characters as one number in which the first is the most
// significant: texts of equal length then compare as their numbers do.
constexpr std::uint64_t textOrderKey(const char* text)
{
    std::uint64_t key = 0;
    for (int i = 0; i < 8; ++i) {
        key = (key << 8) | static_cast<unsigned char>(text[i]);
    }
    return key;
}

// Where in the word the first byte lies that is below '!' or is a comma:
// every separator and the NUL are such bytes, and so are a few control
// characters that a token may hold. 8 if there is none. The subtractions
// can flag bytes after the first one wrongly, never before it.
inline int firstSeparatorCandidate(std::uint64_t word)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    const std::uint64_t belowBang = (word - 0x21 * kOnes) & ~word & kHighBits;
    const std::uint64_t commas = word ^ (0x2C * kOnes);
    const std::uint64_t isComma = (commas - kOnes) & ~commas & kHighBits;
    return std::countr_zero(belowBang | isComma) / 8;
}
