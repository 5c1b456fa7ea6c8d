/*
 * Adds and frees whole chunks; the lines kept stay in place.
 */
#include "report/reading/timed_lines.h"

#include <new>

void TimedLines::addChunk()
{
    if (size_ >= kMaxLines) {
        throw std::bad_alloc();
    }
    chunks_.push_back(std::unique_ptr<TimedLine[]>(new TimedLine[kChunk]));
}

void TimedLines::shrink(std::size_t count)
{
    if (count >= size_) {
        return;
    }
    size_ = count;
    // Rounds up: 65537 lines keep two chunks, 0 none.
    chunks_.resize((count + kChunk - 1) >> kChunkBits);
}
