#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <memory>

// A buffered writer of table rows to a file descriptor that remembers its
// first failure and then drops whatever it is given. A refused write (full
// disk, size limit) is cut back to the last whole row it wrote. Each block
// can also be echoed, as far as it went out, to a second file descriptor whose
// failures are ignored; that echo gives up when a stop signal comes.
struct OutputSink {
    static constexpr std::size_t kBufferSize = std::size_t{256} << 10;

    explicit OutputSink(int descriptor, int echoDescriptor = -1)
        : fd(descriptor), echoFd(echoDescriptor), buffer(new char[kBufferSize])
    {
    }

    int fd;
    int echoFd;
    // Not zeroed: a short table touches only the pages it fills.
    std::unique_ptr<char[]> buffer;
    std::size_t used = 0;
    std::uint64_t written = 0; // bytes in `fd`, whole rows only
    bool failed = false;
    bool echoFailed = false;
};

// Room for at least `size` bytes (at most kBufferSize), to be filled and
// then committed with commitBytes.
char* reserveBytes(OutputSink& sink, std::size_t size);
void commitBytes(OutputSink& sink, std::size_t size);

// Writes all of `bytes`, through short writes and interruptions, waiting
// while the descriptor would block (a non-blocking pipe whose reader is
// slow). Gives up when a stop signal has come and the write would wait.
bool writeAll(int fd, std::string_view bytes);

// Writes out everything buffered. False if this or any earlier write to
// `fd` failed.
bool flushSink(OutputSink& sink);
