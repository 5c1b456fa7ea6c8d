#pragma once

// Where the line feeds of a block are, 64 bytes at a time: bit i of a mask
// stands for byte i. The line reader marks each 64 bytes of a block once
// and takes one line after another from the marks with count-trailing-
// zeros, instead of searching again from the start of every line (the
// structural index of simdjson's first stage, for one character).
//
// lineFeedMaskFast: the 64 bytes from `text` must be readable. Guarantee:
// the same mask as lineFeedMaskReference. It is SSE2 (four 16-byte
// compares) where the target has it, which every x86-64 does, and
// lineFeedMaskSwar elsewhere.
//
// findLineFeedFast: kLineFeedSearchSlack bytes past `end` must be readable
// (they are read, and never reported). Guarantee: the same result as
// findLineFeedReference (memchr).

#include "common/swar_digits.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline constexpr std::size_t kLineFeedMaskBytes = 64;

// Readable bytes past the end of a block: a mask that starts at its last
// byte reads 63 more.
inline constexpr std::size_t kLineFeedSearchSlack = kLineFeedMaskBytes - 1;

inline std::uint64_t lineFeedMaskReference(const char* text)
{
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < kLineFeedMaskBytes; ++i) {
        if (text[i] == '\n') {
            mask |= std::uint64_t{1} << i;
        }
    }
    return mask;
}

// Eight bytes' line-feed flags as the low eight bits. The zero-byte test
// is the exact one of Hacker's Delight (section 6-1): masking first keeps
// carries within each byte, so no byte is flagged because of its
// neighbour. The multiplication moves the flag of byte i (bit 8i) to bit
// 56 + i; the other products land outside those bits without carries into
// them.
inline std::uint64_t lineFeedBitsOfWord(std::uint64_t word)
{
    constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t values = word ^ 0x0A0A0A0A0A0A0A0AULL; // a line feed becomes 0
    const std::uint64_t zeros = ~(((values & kLowBits) + kLowBits) | values | kLowBits);
    return ((zeros >> 7) * 0x0102040810204080ULL) >> 56;
}

inline std::uint64_t lineFeedMaskSwar(const char* text)
{
    std::uint64_t mask = 0;
    for (std::size_t at = 0; at < kLineFeedMaskBytes; at += 8) {
        mask |= lineFeedBitsOfWord(loadEightChars(text + at)) << at;
    }
    return mask;
}

#if defined(__SSE2__)
inline std::uint64_t lineFeedMaskFast(const char* text)
{
    const __m128i lineFeeds = _mm_set1_epi8('\n');
    std::uint64_t mask = 0;
    for (std::size_t at = 0; at < kLineFeedMaskBytes; at += 16) {
        __m128i bytes{};
        std::memcpy(&bytes, text + at, sizeof bytes);
        const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeeds)));
        mask |= std::uint64_t{bits} << at;
    }
    return mask;
}
#else
inline std::uint64_t lineFeedMaskFast(const char* text) { return lineFeedMaskSwar(text); }
#endif

// The marks of the bytes [0, count) of a mask's span; count is at least 1.
inline std::uint64_t firstMarksOf(std::size_t count)
{
    return count >= kLineFeedMaskBytes ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

// The first line feed in [from, end), or null.
inline const char* findLineFeedReference(const char* from, const char* end)
{
    return static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(end - from)));
}

inline const char* findLineFeedFast(const char* from, const char* end)
{
    for (const char* at = from; at < end; at += kLineFeedMaskBytes) {
        const std::uint64_t marks = lineFeedMaskFast(at) & firstMarksOf(static_cast<std::size_t>(end - at));
        if (marks != 0) {
            return at + std::countr_zero(marks);
        }
    }
    return nullptr;
}

// The line feeds of a block listed a batch at a time, as offsets from the
// block's start. The line reader lists the next kLineFeedBatchBytes bytes
// at once and then takes one line after another from the list without a
// search and without a branch that depends on where the lines end.
inline constexpr std::size_t kLineFeedBatchBytes = 2048;
// The most offsets a batch lists, and room for the last ones written four
// at a time.
inline constexpr std::size_t kLineFeedListCapacity = kLineFeedBatchBytes + 3;

// The offsets of the line feeds of data[from, end), end - from at most
// kLineFeedBatchBytes, into `offsets` in order; returns how many.
inline std::size_t listLineFeedsReference(const char* data, std::size_t from, std::size_t end,
                                          std::uint32_t* offsets)
{
    std::size_t count = 0;
    for (const char* at = data + from; const char* const feed = findLineFeedReference(at, data + end);) {
        offsets[count++] = static_cast<std::uint32_t>(feed - data);
        at = feed + 1;
    }
    return count;
}

// listLineFeedsFast: kLineFeedSearchSlack bytes past `end` must be
// readable, end at most 2^32, and `offsets` must hold
// kLineFeedListCapacity entries. Guarantee: the same list and count as
// listLineFeedsReference (entries past the count are left undefined).
// Each mask's bits become offsets four at a time whether there are four
// or not, the count moving on only for those there (the flattening of
// simdjson's first stage); a mask of more than four goes on one at a time.
inline std::size_t listLineFeedsFast(const char* data, std::size_t from, std::size_t end, std::uint32_t* offsets)
{
    std::size_t count = 0;
    for (std::size_t at = from; at < end; at += kLineFeedMaskBytes) {
        std::uint64_t marks = lineFeedMaskFast(data + at) & firstMarksOf(end - at);
        const auto base = static_cast<std::uint32_t>(at);
        for (std::size_t i = 0; i < 4; ++i) {
            // The top bit keeps the count of an empty mask defined; what it
            // writes lies past the count.
            offsets[count] = base + static_cast<std::uint32_t>(std::countr_zero(marks | (std::uint64_t{1} << 63)));
            count += marks != 0 ? 1 : 0;
            marks &= marks - 1;
        }
        for (; marks != 0; marks &= marks - 1) {
            offsets[count++] = base + static_cast<std::uint32_t>(std::countr_zero(marks));
        }
    }
    return count;
}
