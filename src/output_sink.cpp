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

void appendBytes(OutputSink& sink, std::string_view bytes)
{
    while (!bytes.empty()) {
        char* const room = reserveBytes(sink, 1);
        const std::size_t take = std::min(bytes.size(), sink.buffer.size() - sink.used);
        std::memcpy(room, bytes.data(), take);
        commitBytes(sink, take);
        bytes.remove_prefix(take);
    }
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
    if (!sink.failed && !writeAll(sink.fd, {sink.buffer.data(), sink.used})) {
        sink.failed = true;
    }
    sink.used = 0;
    return !sink.failed;
}
