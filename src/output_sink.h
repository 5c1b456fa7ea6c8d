#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// A buffered writer on a file descriptor that remembers its first failure.
// After a failure it drops whatever it is given: the table's owner stops on
// it, standard output's owner just goes on.
struct OutputSink {
    static constexpr std::size_t kBufferSize = std::size_t{256} << 10;

    explicit OutputSink(int descriptor) : fd(descriptor), buffer(kBufferSize) {}

    int fd;
    std::vector<char> buffer;
    std::size_t used = 0;
    bool failed = false;
};

// Room for at least `size` bytes (at most kBufferSize), to be filled and
// then committed with commitBytes.
char* reserveBytes(OutputSink& sink, std::size_t size);
void commitBytes(OutputSink& sink, std::size_t size);

void appendBytes(OutputSink& sink, std::string_view bytes);

// Writes all of `bytes`, through short writes and interruptions.
bool writeAll(int fd, std::string_view bytes);

// Writes out everything buffered. False if this or any earlier write failed.
bool flushSink(OutputSink& sink);
