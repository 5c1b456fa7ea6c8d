#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// A buffered writer on a file descriptor that remembers its first failure
// and then drops whatever it is given. Each full block can also be echoed,
// after it was written, to a second file descriptor whose failures are ignored.
struct OutputSink {
    static constexpr std::size_t kBufferSize = std::size_t{256} << 10;

    explicit OutputSink(int descriptor, int echoDescriptor = -1)
        : fd(descriptor), echoFd(echoDescriptor), buffer(kBufferSize)
    {
    }

    int fd;
    int echoFd;
    std::vector<char> buffer;
    std::size_t used = 0;
    bool failed = false;
    bool echoFailed = false;
};

// Room for at least `size` bytes (at most kBufferSize), to be filled and
// then committed with commitBytes.
char* reserveBytes(OutputSink& sink, std::size_t size);
void commitBytes(OutputSink& sink, std::size_t size);

// Writes all of `bytes`, through short writes and interruptions.
bool writeAll(int fd, std::string_view bytes);

// Writes out everything buffered. False if this or any earlier write to
// `fd` failed.
bool flushSink(OutputSink& sink);
