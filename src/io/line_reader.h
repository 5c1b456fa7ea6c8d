#pragma once

#include "io/long_line_summary.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

class BlockPrefetcher;

// Reads a file descriptor in blocks and hands out its lines one at a time,
// each with its line feed (the last one may have none). Memory is fixed: a
// line whose first kBlockSize bytes hold no line feed is streamed through a
// LongLineSummary and handed out as that summary, which the line parser
// reads as it would read the whole line. A stop signal (see stop_signals.h)
// ends the reading before the next line, also during a read that waits for
// a pipe or terminal. A regular file with a size (not a pseudo-file of size
// 0, which may wait like a pipe) is read ahead in a second thread (see
// block_prefetcher.h) when one can be had; the lines are the same.
struct LineReader {
    static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

    // The tool reads ahead only a regular file with a size; IfRegularFile
    // takes one of size 0 too, for tests that read /proc/self/mem ahead.
    enum class ReadAhead { IfRegularFileWithSize, IfRegularFile, Never };

    explicit LineReader(int descriptor, ReadAhead readAhead = ReadAhead::IfRegularFileWithSize);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    int fd;
    bool mayWait;            // not a regular file: a read can wait for the sender
    std::unique_ptr<BlockPrefetcher> prefetcher; // null: reads in this thread, into `buffer`
    std::vector<char> buffer; // kBlockSize bytes, then the slack the line-feed search reads
    char* data = nullptr;    // the bytes held are data[begin, end)
    std::size_t begin = 0;   // first byte not handed out yet
    std::size_t scanned = 0; // bytes from `begin` known to hold no line feed
    std::size_t end = 0;     // end of the bytes read so far
    bool atEnd = false;
    bool failed = false;     // a read failed: the lines handed out are all there is
    int readError = 0;       // its errno, taken where the read was made
    bool stopped = false;    // a stop signal came: the lines handed out are all there is
    LongLineSummary summary;
};

// True if the next line is already in the buffer, so that reading it cannot
// wait for input.
bool hasBufferedLine(const LineReader& reader);

// False at the end of the file, after a read error (see `failed`) or a stop
// signal (see `stopped`). The view stays valid until the next call.
bool readNextLine(LineReader& reader, std::string_view& line);
