#include "io/line_reader.h"

#include "common/planted_fault.h"
#include "io/line_feed_search.h"
#include "io/stop_signals.h"

#include <algorithm>
#include <cstring>

namespace {

// After `data` or `begin` moved otherwise than past a line feed of the
// window: the next search starts afresh at `begin`.
void forgetWindow(LineReader& r)
{
    r.window = nullptr;
    r.feeds = 0;
}

// Keeps the unread bytes and puts the next block behind them; false at the
// end of the log, on a failed read or on a stop signal.
bool refill(LineReader& r)
{
    const Block block = r.source.next(std::string_view(r.data + r.begin, r.end - r.begin));
    r.data = block.data;
    r.begin = 0;
    r.end = block.size;
    r.atEnd = block.outcome != BlockOutcome::Bytes;
    r.failed = block.outcome == BlockOutcome::Failed;
    r.readError = block.error;
    r.stopped = block.outcome == BlockOutcome::Stopped;
    forgetWindow(r);
    return !r.atEnd;
}

std::string_view takeUpTo(LineReader& r, std::size_t lineEnd)
{
    const std::string_view line(r.data + r.begin, lineEnd - r.begin);
    r.begin = lineEnd;
    r.feeds &= r.feeds - 1; // the line feed that ended it: the lowest
    return line;
}

// The bytes of the next line searched for its line feed: a line with none
// in its first kBlockSize bytes is a long one.
std::size_t searchSpan(const LineReader& r)
{
    return std::min(r.end - r.begin, LineReader::kBlockSize);
}

// The first line feed at or after `begin` within searchSpan, or null.
const char* findLineFeed(LineReader& r)
{
    const std::size_t span = searchSpan(r);
    if (span == 0) {
        return nullptr; // `data` is null before the first block
    }
    if (r.window == nullptr) {
        r.window = r.data + r.begin;
        r.feeds = lineFeedMaskFast(r.window);
    }
    // A line feed at or past the span's end is a byte of the next block, or slack.
    return walkToLineFeed(r.window, r.feeds, r.data + r.begin + span);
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
            forgetWindow(r);
            break;
        }
        addToSummary(r.summary, std::string_view(from, r.end - r.begin));
        r.begin = r.end;
        forgetWindow(r);
        if (r.atEnd || !refill(r)) {
            if (r.failed || r.stopped) {
                return false;
            }
            break;
        }
    }
    line = finishSummary(r.summary);
    return true;
}

} // namespace

bool hasBufferedLine(LineReader& r)
{
    return findLineFeed(r) != nullptr;
}

bool readNextLineSlow(LineReader& r, std::string_view& line)
{
    if (stopSignal() != 0) {
        r.stopped = true;
        return false;
    }
    for (;;) {
        const char* const feed = findLineFeed(r);
        if (feed != nullptr) {
            line = takeUpTo(r, static_cast<std::size_t>(feed - r.data) + 1);
            return true;
        }
        if (searchSpan(r) == LineReader::kBlockSize) {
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
