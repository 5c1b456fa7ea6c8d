#include "output_sink.h"

#include "stop_signals.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// The bytes of `bytes` that went out. Anything but the table
// (`yieldToStop`) gives up when a stop signal has come and the write was
// interrupted or would wait: the table must still get its rows.
std::size_t writeOut(int fd, std::string_view bytes, bool yieldToStop)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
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
        if (wouldBlock) {
            if (yieldToStop) {
                (void)waitForDescriptor(fd, POLLOUT);
            } else {
                pollfd descriptor{fd, POLLOUT, 0};
                (void)::poll(&descriptor, 1, -1);
            }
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
