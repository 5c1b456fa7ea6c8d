#pragma once

#include "io/block_source.h"
#include "io/line_feed_search.h"
#include "io/long_line_summary.h"
#include "io/stop_signals.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Splits the blocks of a BlockSource into lines and hands them out one at a
// time, each with its line feed (the last one may have none). Memory is
// fixed: a line whose first kBlockSize bytes hold no line feed is streamed
// through a LongLineSummary and handed out as that summary, which the line
// parser reads as it would read the whole line. A stop signal (see
// stop_signals.h) ends the reading before the next line.
struct LineReader {
    static constexpr std::size_t kBlockSize = BlockSource::kBlockSize;

    explicit LineReader(BlockSource& blocks) : source(blocks), mayWait(blocks.mayWait()) {}

    BlockSource& source;
    bool mayWait;          // a read can wait for the sender: see BlockSource
    char* data = nullptr;  // the bytes held are data[begin, end)
    std::size_t begin = 0; // first byte not handed out yet
    std::size_t end = 0;   // end of the bytes read so far
    // The 64 bytes being split (null: none yet in this block) and the line
    // feeds among them not handed out yet; [begin, window) holds none.
    const char* window = nullptr;
    std::uint64_t feeds = 0;
    bool atEnd = false;
    bool failed = false;  // a read failed: the lines handed out are all there is
    int readError = 0;    // its errno, taken where the read was made
    bool stopped = false; // a stop signal came: the lines handed out are all there is
    LongLineSummary summary;
};

// True if the next line is already in the buffer, so that reading it cannot
// wait for input.
bool hasBufferedLine(LineReader& reader);

// False at the end of the file, after a read error (see `failed`) or a stop
// signal (see `stopped`). The view stays valid until the next call.
bool readNextLineSlow(LineReader& reader, std::string_view& line);

// The same: inline while the line's feed lies in the block's bytes the
// window walks (most lines); a new block, a long line, the end and every
// stop signal in readNextLineSlow.
[[gnu::always_inline]] inline bool readNextLine(LineReader& reader, std::string_view& line)
{
    if (reader.window != nullptr && stopSignal() == 0) {
        const char* window = reader.window;
        std::uint64_t feeds = reader.feeds;
        // Past the block's end lie the slack and stale bytes: no line of it.
        const char* const feed = walkToLineFeed(window, feeds, reader.data + reader.end);
        reader.window = window;
        reader.feeds = feeds;
        if (feed != nullptr) {
            const char* const start = reader.data + reader.begin;
            const auto length = static_cast<std::size_t>(feed + 1 - start);
            line = std::string_view(start, length);
            reader.begin += length;
            reader.feeds = feeds & (feeds - 1); // the lowest: [begin, feed] held no other
            return true;
        }
    }
    return readNextLineSlow(reader, line);
}
