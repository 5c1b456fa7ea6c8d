#pragma once

// Which of a line's first kDigitMaskBytes bytes are ASCII digits: bit i
// stands for byte i, and the bits above the span are clear. With it the
// line converter reads every run of digits it looks for by counting bits.
//
// digitMaskFast: all kDigitMaskBytes bytes must be readable; nothing past
// them is read. Guarantee: the same mask as digitMaskReference. It is SSE2
// (two adjacent 16-byte loads and a third that overlaps the second) where
// the target has it, which every x86-64 does, and digitMaskSwar elsewhere.

#include "common/arithmetic.h"
#include "common/swar_digits.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline constexpr int kDigitMaskBytes = 41;

inline std::uint64_t digitMaskReference(const char* text)
{
    std::uint64_t mask = 0;
    for (int i = 0; i < kDigitMaskBytes; ++i) {
        if (isDigit(text[i])) {
            mask |= std::uint64_t{1} << i;
        }
    }
    return mask;
}

// Eight bytes' digit flags as the low eight bits. The multiplication moves
// the flag of byte i (bit 8i) to bit 56 + i; the other products land
// outside those bits without carries into them.
inline std::uint64_t digitBitsOfWord(std::uint64_t word)
{
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    return (((~nonDigitBytes(word) & kHighBits) >> 7) * 0x0102040810204080ULL) >> 56;
}

inline std::uint64_t digitMaskSwar(const char* text)
{
    std::uint64_t mask = 0;
    int at = 0;
    for (; at + 8 <= kDigitMaskBytes; at += 8) {
        mask |= digitBitsOfWord(loadEightChars(text + at)) << at;
    }
    if (at < kDigitMaskBytes) { // the tail, in one word that overlaps the last
        mask |= digitBitsOfWord(loadEightChars(text + kDigitMaskBytes - 8)) << (kDigitMaskBytes - 8);
    }
    return mask;
}

#if defined(__SSE2__)
// Sixteen bytes' digit flags as the low sixteen bits.
inline std::uint64_t digitBitsOfBlock(const char* text)
{
    __m128i block{};
    std::memcpy(&block, text, sizeof block);
    const __m128i values = _mm_sub_epi8(block, _mm_set1_epi8('0'));
    const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values); // values <= 9, unsigned
    return static_cast<std::uint32_t>(_mm_movemask_epi8(digits));
}

inline std::uint64_t digitMaskFast(const char* text)
{
    static_assert(kDigitMaskBytes > 32 && kDigitMaskBytes <= 48);
    return digitBitsOfBlock(text) | (digitBitsOfBlock(text + 16) << 16) |
           (digitBitsOfBlock(text + kDigitMaskBytes - 16) << (kDigitMaskBytes - 16));
}
#else
inline std::uint64_t digitMaskFast(const char* text)
{
    return digitMaskSwar(text);
}
#endif
