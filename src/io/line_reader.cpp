#include "io/line_reader.h"

#include "common/planted_fault.h"
#include "io/line_feed_search.h"
#include "io/stop_signals.h"

#include <algorithm>
#include <cstring>

namespace {

// Keeps the unread bytes, which hold no line feed, and puts the next block
// behind them; false at the end of the log, on a failed read or on a stop
// signal.
bool refill(LineReader& r)
{
    const std::size_t carried = r.end - r.begin;
    const Block block = r.source.next(std::string_view(r.data + r.begin, carried));
    r.data = block.data;
    r.begin = 0;
    r.end = block.size;
    r.marked = carried;
    r.nextFeed = r.feedCount = 0;
    r.atEnd = block.outcome != BlockOutcome::Bytes;
    r.failed = block.outcome == BlockOutcome::Failed;
    r.readError = block.error;
    r.stopped = block.outcome == BlockOutcome::Stopped;
    return !r.atEnd;
}

std::string_view takeUpTo(LineReader& r, std::size_t lineEnd)
{
    const std::string_view line(r.data + r.begin, lineEnd - r.begin);
    r.begin = lineEnd;
    return line;
}

// The line feeds of the next batch of bytes.
void listNextBatch(LineReader& r)
{
    const std::size_t batchEnd = std::min(r.end, r.marked + kLineFeedBatchBytes);
    r.feedCount = listLineFeedsFast(r.data, r.marked, batchEnd, r.lineFeeds);
    r.nextFeed = 0;
    r.marked = batchEnd;
}

// The buffer is full of one line without its end: summarize it block by
// block until its line feed, keeping what follows as the next lines.
bool readLongLine(LineReader& r, std::string_view& line)
{
    startSummary(r.summary);
    for (;;) {
        const char* const from = r.data + r.begin;
        const auto* const feed = static_cast<const char*>(std::memchr(from, '\n', r.end - r.begin));
        if (feed != nullptr) {
            addToSummary(r.summary, std::string_view(from, static_cast<std::size_t>(feed - from)));
            r.begin = static_cast<std::size_t>(feed - r.data) + 1;
            break;
        }
        addToSummary(r.summary, std::string_view(from, r.end - r.begin));
        r.begin = r.end;
        if (r.atEnd || !refill(r)) {
            if (r.failed || r.stopped) {
                return false;
            }
            break;
        }
    }
    r.marked = r.begin;
    r.nextFeed = r.feedCount = 0;
    line = finishSummary(r.summary);
    return true;
}

} // namespace

bool hasBufferedLine(const LineReader& r)
{
    return r.nextFeed < r.feedCount ||
           (r.marked < r.end && findLineFeedFast(r.data + r.marked, r.data + r.end) != nullptr);
}

bool readNextLine(LineReader& r, std::string_view& line)
{
    if (stopSignal() != 0) {
        r.stopped = true;
        return false;
    }
    for (;;) {
        if (r.nextFeed < r.feedCount) {
            line = takeUpTo(r, std::size_t{r.lineFeeds[r.nextFeed++]} + 1);
            return true;
        }
        if (r.marked < r.end) {
            listNextBatch(r);
            continue;
        }
        // No line feed in [begin, end).
        if (r.end - r.begin == LineReader::kBlockSize) {
            return readLongLine(r, line);
        }
        if (r.atEnd || !refill(r)) {
            if (r.failed || r.stopped || r.begin == r.end) {
                return false;
            }
            line = takeUpTo(r, r.end);
            line.remove_suffix(kPlantedFault); // the canary's fault: the last byte lost
            return true;
        }
    }
}
