#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// Reads a file descriptor in blocks and hands out its lines one at a time,
// each with its line feed (the last one may have none). The buffer grows
// only for a line longer than itself, so memory follows the longest line,
// never the size of the file.
struct LineReader {
    static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

    explicit LineReader(int descriptor) : fd(descriptor), buffer(kBlockSize) {}

    int fd;
    std::vector<char> buffer;
    std::size_t begin = 0;   // first byte not handed out yet
    std::size_t scanned = 0; // bytes from `begin` known to hold no line feed
    std::size_t end = 0;     // end of the bytes read so far
    bool atEnd = false;
    bool failed = false;     // a read failed: the lines handed out are all there is
};

// True if the next line is already in the buffer, so that reading it cannot
// wait for input.
bool hasBufferedLine(const LineReader& reader);

// False at the end of the file or after a read error (see `failed`). The
// view stays valid until the next call.
bool readNextLine(LineReader& reader, std::string_view& line);
