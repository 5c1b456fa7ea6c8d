#include "io/line_reader.h"

#include "io/block_prefetcher.h"
#include "io/line_feed_search.h"
#include "io/stop_signals.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isRegularFile(int fd)
{
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// A regular file of size 0 is most often a kernel's pseudo-file, and some
// of those wait like a pipe (/proc/kmsg): read here, where a stop signal
// ends the read, not in the thread reading ahead.
bool hasSize(int fd)
{
    struct stat status {};
    return ::fstat(fd, &status) == 0 && status.st_size > 0;
}

bool stopRequested(LineReader& r)
{
    if (stopSignal() == 0) {
        return false;
    }
    r.stopped = true;
    r.atEnd = true;
    return true;
}

// Reads more behind the bytes held; false at the end of the file, on error
// or on a stop signal.
bool readMore(LineReader& r)
{
    for (;;) {
        if (stopRequested(r)) {
            return false;
        }
        if (r.mayWait && !waitForDescriptor(r.fd, POLLIN)) {
            continue;
        }
        const ssize_t got = ::read(r.fd, r.data + r.end, LineReader::kBlockSize - r.end);
        if (got > 0) {
            r.end += static_cast<std::size_t>(got);
            return true;
        }
        if (got == 0) {
            r.atEnd = true;
            return false;
        }
        if (errno != EINTR && errno != EAGAIN) {
            r.failed = true;
            r.readError = errno;
            r.atEnd = true;
            return false;
        }
    }
}

// The unread bytes go in front of the block read ahead.
bool takePrefetchedBlock(LineReader& r)
{
    if (stopRequested(r)) {
        return false;
    }
    const BlockPrefetcher::Block block = r.prefetcher->next(std::string_view(r.data + r.begin, r.end - r.begin));
    r.data = block.data;
    r.begin = 0;
    r.end = block.size;
    r.atEnd = block.outcome != BlockPrefetcher::Outcome::Bytes;
    r.failed = block.outcome == BlockPrefetcher::Outcome::Failed;
    r.readError = block.error;
    return !r.atEnd;
}

// Keeps the unread bytes, now at the front, and reads more behind them.
bool refill(LineReader& r)
{
    if (r.prefetcher) {
        return takePrefetchedBlock(r);
    }
    if (r.begin > 0) {
        std::memmove(r.data, r.data + r.begin, r.end - r.begin);
        r.end -= r.begin;
        r.begin = 0;
    }
    return readMore(r);
}

std::string_view takeUpTo(LineReader& r, std::size_t lineEnd)
{
    const std::string_view line(r.data + r.begin, lineEnd - r.begin);
    r.begin = lineEnd;
    r.scanned = 0;
    return line;
}

// The bytes of the next line that decide whether it is a long one.
std::size_t window(const LineReader& r)
{
    return std::min(r.end - r.begin, LineReader::kBlockSize);
}

// The next line feed among the bytes not yet searched, or null.
const char* findLineFeed(const LineReader& r)
{
    const std::size_t unsearched = window(r) - r.scanned;
    if (unsearched == 0) {
        return nullptr; // `data` is null before the first block read ahead
    }
    const char* const from = r.data + r.begin + r.scanned;
    return findLineFeedFast(from, from + unsearched);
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
            r.scanned = 0;
            break;
        }
        addToSummary(r.summary, std::string_view(from, r.end - r.begin));
        r.begin = r.end;
        r.scanned = 0;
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

LineReader::LineReader(int descriptor, ReadAhead readAhead) : fd(descriptor), mayWait(!isRegularFile(descriptor))
{
    if (!mayWait && (readAhead == ReadAhead::IfRegularFile ||
                     (readAhead == ReadAhead::IfRegularFileWithSize && hasSize(fd)))) {
        prefetcher = std::make_unique<BlockPrefetcher>(fd, kBlockSize, kLineFeedSearchSlack);
        if (prefetcher->started()) {
            return;
        }
        prefetcher.reset();
    }
    buffer.resize(kBlockSize + kLineFeedSearchSlack);
    data = buffer.data();
}

// Joins the thread reading ahead.
LineReader::~LineReader() = default;

bool hasBufferedLine(const LineReader& r)
{
    return findLineFeed(r) != nullptr;
}

bool readNextLine(LineReader& r, std::string_view& line)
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
        r.scanned = window(r);
        if (r.scanned == LineReader::kBlockSize) {
            return readLongLine(r, line);
        }
        if (r.atEnd || !refill(r)) {
            if (r.failed || r.stopped || r.begin == r.end) {
                return false;
            }
            line = takeUpTo(r, r.end);
            return true;
        }
    }
}
