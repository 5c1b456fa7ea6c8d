#pragma once

// The first line feed in [from, end), or null: the line reader's search,
// once per line.
//
// findLineFeedFast: SSE2, 32 bytes a step, inline where the reader
// calls it: a library call costs more than the search on lines of a few
// dozen bytes. Precondition: kLineFeedSearchSlack bytes past `end` are
// readable (they are read, and never reported). Guarantee: the same result
// as findLineFeedReference. Without SSE2 it is the reference.

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline constexpr std::size_t kLineFeedSearchSlack = 31;

inline const char* findLineFeedReference(const char* from, const char* end)
{
    return static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(end - from)));
}

#if defined(__SSE2__)
inline const char* findLineFeedFast(const char* from, const char* end)
{
    const __m128i lineFeeds = _mm_set1_epi8('\n');
    for (const char* block = from; block < end; block += 32) {
        __m128i first{};
        __m128i second{};
        std::memcpy(&first, block, sizeof first);
        std::memcpy(&second, block + 16, sizeof second);
        const __m128i firstFeeds = _mm_cmpeq_epi8(first, lineFeeds);
        const __m128i secondFeeds = _mm_cmpeq_epi8(second, lineFeeds);
        if (_mm_movemask_epi8(_mm_or_si128(firstFeeds, secondFeeds)) != 0) {
            const auto found = static_cast<unsigned>(_mm_movemask_epi8(firstFeeds)) |
                               (static_cast<unsigned>(_mm_movemask_epi8(secondFeeds)) << 16);
            const char* const feed = block + __builtin_ctz(found);
            return feed < end ? feed : nullptr;
        }
    }
    return nullptr;
}
#else
inline const char* findLineFeedFast(const char* from, const char* end) { return findLineFeedReference(from, end); }
#endif
