#include "output_sink.h"

#include "stop_signals.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Whether a write to `fd` can wait for a reader: a pipe, a socket or a
// terminal; files and /dev/null never make a writer wait.
bool writeMayWait(int fd)
{
    struct stat status {};
    return ::fstat(fd, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || ::isatty(fd) == 1);
}

// The bytes of `bytes` that went out. Anything but the table
// (`yieldToStop`) gives up when a stop signal has come: the table must
// still get its rows. Where a write could wait for a reader, it waits in
// waitForDescriptor instead, which a stop signal always ends, and then
// writes at most PIPE_BUF bytes, which a writable pipe takes at once.
std::size_t writeOut(int fd, std::string_view bytes, bool yieldToStop)
{
    const bool waitFirst = yieldToStop && writeMayWait(fd);
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (waitFirst && !waitForDescriptor(fd, POLLOUT)) {
            break;
        }
        const std::size_t chunk = waitFirst ? std::min<std::size_t>(bytes.size() - done, PIPE_BUF) : bytes.size() - done;
        const ssize_t written = ::write(fd, bytes.data() + done, chunk);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
            continue;
        }
        const bool wouldBlock = written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        const bool interrupted = written < 0 && errno == EINTR;
        if (!wouldBlock && !interrupted) {
            break;
        }
        if (yieldToStop && stopSignal() != 0) {
            break;
        }
        if (wouldBlock && !waitFirst) {
            pollfd descriptor{fd, POLLOUT, 0};
            (void)::poll(&descriptor, 1, -1);
        }
    }
    return done;
}

// The length of the whole rows at the start of `bytes`.
std::size_t wholeRows(std::string_view bytes)
{
    const std::size_t lastFeed = bytes.rfind('\n');
    return lastFeed == std::string_view::npos ? 0 : lastFeed + 1;
}

} // namespace

char* reserveBytes(OutputSink& sink, std::size_t size)
{
    if (sink.buffer.size() - sink.used < size) {
        flushSink(sink);
    }
    return sink.buffer.data() + sink.used;
}

void commitBytes(OutputSink& sink, std::size_t size)
{
    sink.used += size;
}

bool writeAll(int fd, std::string_view bytes)
{
    return writeOut(fd, bytes, true) == bytes.size();
}

bool flushSink(OutputSink& sink)
{
    std::string_view block(sink.buffer.data(), sink.used);
    sink.used = 0;
    if (sink.failed) {
        return false;
    }
    const std::size_t out = writeOut(sink.fd, block, false);
    if (out < block.size()) {
        sink.failed = true;
        block = block.substr(0, wholeRows(block.substr(0, out)));
        (void)::ftruncate(sink.fd, static_cast<off_t>(sink.written + block.size()));
    }
    sink.written += block.size();
    if (sink.echoFd >= 0 && !sink.echoFailed && writeOut(sink.echoFd, block, true) < block.size()) {
        sink.echoFailed = true;
    }
    return !sink.failed;
}
