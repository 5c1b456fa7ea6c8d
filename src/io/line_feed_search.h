#pragma once

// The line feeds among 64 bytes, one bit each (bit i: byte i): the line
// reader walks a block 64 bytes at a time and takes its lines off the
// mask, a tzcnt and a bit cleared a line (the bitmap index of simdjson's
// first stage), rather than searching anew from each line's start.
//
// lineFeedMaskFast: SSE2, four 16-byte compares, inline where the reader
// calls it. Precondition: the 64 bytes at `at` are readable. Guarantee: the
// same mask as lineFeedMaskReference. Without SSE2 it is the reference.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline constexpr std::size_t kLineFeedMaskBytes = 64;

// The bytes past a block's end that a mask starting inside it may read.
inline constexpr std::size_t kLineFeedSearchSlack = kLineFeedMaskBytes - 1;

inline std::uint64_t lineFeedMaskReference(const char* at)
{
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < kLineFeedMaskBytes; ++i) {
        mask |= std::uint64_t{at[i] == '\n'} << i;
    }
    return mask;
}

#if defined(__SSE2__)
inline std::uint64_t lineFeedMaskFast(const char* at)
{
    const __m128i lineFeeds = _mm_set1_epi8('\n');
    std::uint64_t mask = 0;
    for (std::size_t part = 0; part < 4; ++part) {
        __m128i bytes{};
        std::memcpy(&bytes, at + 16 * part, sizeof bytes);
        const auto found = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeeds)));
        mask |= std::uint64_t{found} << (16 * part);
    }
    return mask;
}
#else
inline std::uint64_t lineFeedMaskFast(const char* at)
{
    return lineFeedMaskReference(at);
}
#endif

// The walk over a block: `window` is where the 64 bytes of `feeds` start,
// and `feeds` holds the line feeds among them not taken yet. While it holds
// none, the window moves on 64 bytes, as long as the next one starts before
// `limit` (so no mask reads more than kLineFeedSearchSlack bytes past it).
// Returns the first line feed left before `limit`, or null where there is
// none; the bytes from `limit` on belong to no line yet.
[[gnu::always_inline]] inline const char* walkToLineFeed(const char*& window, std::uint64_t& feeds, const char* limit)
{
    while (feeds == 0 && limit - window > static_cast<std::ptrdiff_t>(kLineFeedMaskBytes)) {
        window += kLineFeedMaskBytes;
        feeds = lineFeedMaskFast(window);
    }
    const char* const feed = window + std::countr_zero(feeds); // 64 past the window when none
    return (feeds != 0 && feed < limit) ? feed : nullptr;
}
