#include "io/output_sink.h"

#include "io/stop_signals.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

enum class WriteTarget {
    NeverWaits, // a file, /dev/null
    Pipe,
    MayWait, // a socket, a terminal
};

WriteTarget writeTarget(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return WriteTarget::NeverWaits; // the write itself will fail
    }
    if (S_ISFIFO(status.st_mode)) {
        return WriteTarget::Pipe;
    }
    return (S_ISSOCK(status.st_mode) || ::isatty(fd) == 1) ? WriteTarget::MayWait : WriteTarget::NeverWaits;
}

// Bytes that a pipe takes at once without waiting: all of its capacity
// when it is empty, else 0 (it may have to wait). Only an empty pipe is
// known to have every slot free: FIONREAD counts bytes, not the page slots
// they hold, and a reader that takes odd sizes leaves part pages behind,
// so a write sized by the bytes alone can wait in the kernel, where a stop
// signal cuts it inside a row. The capacity is asked each time, as the
// reader may change it (F_SETPIPE_SZ).
std::size_t pipeRoom(int fd)
{
#ifdef F_GETPIPE_SZ
    int queued = 0;
    if (::ioctl(fd, FIONREAD, &queued) == 0 && queued == 0) {
        const long capacity = ::fcntl(fd, F_GETPIPE_SZ);
        if (capacity > PIPE_BUF) {
            return static_cast<std::size_t>(capacity);
        }
    }
#endif
    (void)fd;
    return 0;
}

// The length of the whole rows at the start of `bytes`.
std::size_t wholeRows(std::string_view bytes)
{
    const std::size_t lastFeed = bytes.rfind('\n');
    return lastFeed == std::string_view::npos ? 0 : lastFeed + 1;
}

// Whether `fd` takes bytes now; false once a stop signal has come. In the
// middle of a row a stop still lets the rest of the row out, if the reader
// takes it within a second.
bool readyToWrite(int fd, bool midRow)
{
    if (waitForDescriptor(fd, POLLOUT)) {
        return true;
    }
    pollfd descriptor{fd, POLLOUT, 0};
    return midRow && ::poll(&descriptor, 1, 1000) == 1;
}

// The bytes of `bytes` that went out. Anything but the table
// (`yieldToStop`) gives up when a stop signal has come, but only at the end
// of a row, so that its reader gets whole rows too: the table must still
// get its rows. Where a write could wait for a reader, it waits in
// waitForDescriptor instead, which a stop signal always ends, and then
// writes whole rows, no more than the target takes at once. An empty pipe
// is written at once, without that wait: a write no larger than its
// capacity does not wait. That costs three system calls for each chunk
// (the free space, the capacity, the write) and one fstat for each block,
// where the wait would cost six for each chunk while the reader keeps up.
std::size_t writeOut(int fd, std::string_view bytes, bool yieldToStop)
{
    const WriteTarget target = yieldToStop ? writeTarget(fd) : WriteTarget::NeverWaits;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const bool midRow = done > 0 && bytes[done - 1] != '\n';
        std::string_view chunk = bytes.substr(done);
        if (target != WriteTarget::NeverWaits) {
            if (stopSignal() != 0 && !midRow) {
                break;
            }
            std::size_t room = target == WriteTarget::Pipe ? pipeRoom(fd) : 0;
            if (room == 0) {
                if (!readyToWrite(fd, midRow)) {
                    break;
                }
                room = target == WriteTarget::Pipe ? std::max(pipeRoom(fd), std::size_t{PIPE_BUF}) : PIPE_BUF;
            }
            chunk = chunk.substr(0, room);
            if (const std::size_t rowEnd = chunk.find('\n'); midRow && rowEnd != std::string_view::npos) {
                chunk = chunk.substr(0, rowEnd + 1); // the rest of the row
            } else if (const std::size_t rows = wholeRows(chunk); !midRow && rows > 0) {
                chunk = chunk.substr(0, rows);
            }
        }
        const ssize_t written = ::write(fd, chunk.data(), chunk.size());
        if (written > 0) {
            done += static_cast<std::size_t>(written);
            continue;
        }
        const bool wouldBlock = written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        const bool interrupted = written < 0 && errno == EINTR;
        if (!wouldBlock && !interrupted) {
            break;
        }
        if (yieldToStop && stopSignal() != 0 && !midRow) {
            break;
        }
        if (wouldBlock && target == WriteTarget::NeverWaits) {
            pollfd descriptor{fd, POLLOUT, 0};
            (void)::poll(&descriptor, 1, -1);
        }
    }
    return done;
}

// A part row that cannot be cut off (a full copy-on-write file system
// refuses the truncation too) is overwritten in place with blanks and a line
// feed: readers of tables skip a blank line, where they would read a cut
// number as a whole one. Such a file system may refuse the overwrite as
// well, for want of room for the new blocks: the part row then stays.
void blankPartRow(int fd, std::uint64_t start, std::size_t size)
{
    char blanks[256];
    std::memset(blanks, ' ', sizeof blanks);
    for (std::size_t done = 0; done + 1 < size;) {
        const std::size_t chunk = std::min(sizeof blanks, size - 1 - done);
        if (::pwrite(fd, blanks, chunk, static_cast<off_t>(start + done)) != static_cast<ssize_t>(chunk)) {
            return;
        }
        done += chunk;
    }
    (void)::pwrite(fd, "\n", 1, static_cast<off_t>(start + size - 1));
}

} // namespace

char* reserveBytes(OutputSink& sink, std::size_t size)
{
    if (OutputSink::kBufferSize - sink.used < size) {
        flushSink(sink);
    }
    return sink.buffer.get() + sink.used;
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
    std::string_view block(sink.buffer.get(), sink.used);
    sink.used = 0;
    if (sink.failed) {
        return false;
    }
    const std::size_t out = writeOut(sink.fd, block, false);
    if (out < block.size()) {
        sink.failed = true;
        block = block.substr(0, wholeRows(block.substr(0, out)));
        const std::uint64_t wholeEnd = sink.written + block.size();
        if (out > block.size() && ::ftruncate(sink.fd, static_cast<off_t>(wholeEnd)) != 0) {
            blankPartRow(sink.fd, wholeEnd, out - block.size());
        }
    }
    sink.written += block.size();
    if (sink.echoFd >= 0 && !sink.echoFailed && writeOut(sink.echoFd, block, true) < block.size()) {
        sink.echoFailed = true;
    }
    return !sink.failed;
}
