#include "output_sink.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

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
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool flushSink(OutputSink& sink)
{
    const std::string_view block(sink.buffer.data(), sink.used);
    if (!sink.failed && !writeAll(sink.fd, block)) {
        sink.failed = true;
    }
    if (sink.echoFd >= 0 && !sink.echoFailed && !writeAll(sink.echoFd, block)) {
        sink.echoFailed = true;
    }
    sink.used = 0;
    return !sink.failed;
}
