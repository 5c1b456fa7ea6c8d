#include "line_reader.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// Moves the unread bytes to the front and reads more behind them; false at
// the end of the file or on error.
bool refill(LineReader& r)
{
    if (r.begin > 0) {
        std::memmove(r.buffer.data(), r.buffer.data() + r.begin, r.end - r.begin);
        r.end -= r.begin;
        r.begin = 0;
    }
    if (r.end == r.buffer.size()) {
        r.buffer.resize(r.buffer.size() * 2);
    }
    for (;;) {
        const ssize_t got = ::read(r.fd, r.buffer.data() + r.end, r.buffer.size() - r.end);
        if (got > 0) {
            r.end += static_cast<std::size_t>(got);
            return true;
        }
        if (got == 0) {
            r.atEnd = true;
            return false;
        }
        if (errno != EINTR) {
            r.failed = true;
            r.atEnd = true;
            return false;
        }
    }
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
    const char* const from = r.buffer.data() + r.begin + r.scanned;
    return static_cast<const char*>(std::memchr(from, '\n', r.end - r.begin - r.scanned));
}

} // namespace

bool hasBufferedLine(const LineReader& r)
{
    return findLineFeed(r) != nullptr;
}

bool readNextLine(LineReader& r, std::string_view& line)
{
    for (;;) {
        const char* const feed = findLineFeed(r);
        if (feed != nullptr) {
            line = takeUpTo(r, static_cast<std::size_t>(feed - r.buffer.data()) + 1);
            return true;
        }
        r.scanned = r.end - r.begin;
        if (r.atEnd || !refill(r)) {
            if (r.failed || r.begin == r.end) {
                return false;
            }
            line = takeUpTo(r, r.end);
            return true;
        }
    }
}
