#include "line_reader.h"

#include "line_feed_search.h"
#include "stop_signals.h"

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

// Reads more behind the bytes held; false at the end of the file, on error
// or on a stop signal.
bool readMore(LineReader& r)
{
    for (;;) {
        if (stopSignal() != 0) {
            r.stopped = true;
            r.atEnd = true;
            return false;
        }
        if (r.mayWait && !waitForDescriptor(r.fd, POLLIN)) {
            continue;
        }
        const ssize_t got = ::read(r.fd, r.buffer.data() + r.end, LineReader::kBlockSize - r.end);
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
            r.atEnd = true;
            return false;
        }
    }
}

// Moves the unread bytes to the front, then reads more.
bool refill(LineReader& r)
{
    if (r.begin > 0) {
        std::memmove(r.buffer.data(), r.buffer.data() + r.begin, r.end - r.begin);
        r.end -= r.begin;
        r.begin = 0;
    }
    return readMore(r);
}

std::string_view takeUpTo(LineReader& r, std::size_t lineEnd)
{
    const std::string_view line(r.buffer.data() + r.begin, lineEnd - r.begin);
    r.begin = lineEnd;
    r.scanned = 0;
    return line;
}

// The next line feed among the bytes not yet searched, or null.
const char* findLineFeed(const LineReader& r)
{
    return findLineFeedFast(r.buffer.data() + r.begin + r.scanned, r.buffer.data() + r.end);
}

// The buffer is full of one line without its end: summarize it block by
// block until its line feed, keeping what follows as the next lines.
bool readLongLine(LineReader& r, std::string_view& line)
{
    startSummary(r.summary);
    for (;;) {
        const char* const from = r.buffer.data() + r.begin;
        const auto* const feed = static_cast<const char*>(std::memchr(from, '\n', r.end - r.begin));
        if (feed != nullptr) {
            addToSummary(r.summary, std::string_view(from, static_cast<std::size_t>(feed - from)));
            r.begin = static_cast<std::size_t>(feed - r.buffer.data()) + 1;
            r.scanned = 0;
            break;
        }
        addToSummary(r.summary, std::string_view(from, r.end - r.begin));
        r.begin = 0;
        r.end = 0;
        r.scanned = 0;
        if (r.atEnd || !readMore(r)) {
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

LineReader::LineReader(int descriptor) : fd(descriptor), mayWait(!isRegularFile(descriptor)), buffer(kBlockSize + kLineFeedSearchSlack)
{
}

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
            line = takeUpTo(r, static_cast<std::size_t>(feed - r.buffer.data()) + 1);
            return true;
        }
        r.scanned = r.end - r.begin;
        if (r.begin == 0 && r.end == LineReader::kBlockSize) {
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
