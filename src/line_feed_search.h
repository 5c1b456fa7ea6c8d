#pragma once

// The first line feed in [from, end), or null: the line reader's search,
// once per line.
//
// findLineFeedFast: SSE2, sixteen bytes a step, inline where the reader
// calls it: a library call costs more than the search on lines of a few
// dozen bytes. Precondition: kLineFeedSearchSlack bytes past `end` are
// readable (they are read, and never reported). Guarantee: the same result
// as findLineFeedReference. Without SSE2 it is the reference.

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline constexpr std::size_t kLineFeedSearchSlack = 15;

inline const char* findLineFeedReference(const char* from, const char* end)
{
    return static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(end - from)));
}

#if defined(__SSE2__)
inline const char* findLineFeedFast(const char* from, const char* end)
{
    const __m128i lineFeeds = _mm_set1_epi8('\n');
    for (const char* block = from; block < end; block += 16) {
        __m128i bytes{};
        std::memcpy(&bytes, block, sizeof bytes);
        const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeeds));
        if (found != 0) {
            const char* const feed = block + __builtin_ctz(static_cast<unsigned>(found));
            return feed < end ? feed : nullptr;
        }
    }
    return nullptr;
}
#else
inline const char* findLineFeedFast(const char* from, const char* end) { return findLineFeedReference(from, end); }
#endif
