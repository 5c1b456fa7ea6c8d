#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Where the line reader gets the log's bytes: one block at a time, each with
// the unfinished line of the block before (`carried`) right in front of it.
// Two sources:
// - DescriptorSource: the tool's log, whatever it is (a file, a pipe, a
//   terminal, a pseudo-file of size 0 that may wait like a pipe), read in
//   the conversion's thread, where a stop signal ends a read that waits;
// - MemorySource: bytes already in memory, for tests and fuzzing.
// Both give the same blocks for the same bytes.

enum class BlockOutcome {
    Bytes,   // new bytes behind the carried ones
    End,     // the end of the log: no new bytes
    Failed,  // a read failed: no new bytes, and no read after it
    Stopped, // a stop signal came (see stop_signals.h): no new bytes
};

struct Block {
    char* data; // `carried`, then the new bytes
    std::size_t size;
    BlockOutcome outcome;
    int error; // Failed: the read's errno
};

class BlockSource {
public:
    // The most bytes a block holds, carried ones included.
    static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

    virtual ~BlockSource() = default;

    // The next block. `carried` is at most kBlockSize bytes of the block
    // handed out before (or empty); that block is given back by this call.
    // kLineFeedSearchSlack bytes past the block's end are readable.
    virtual Block next(std::string_view carried) = 0;

    // True when a read can wait for a sender (a pipe or a terminal).
    virtual bool mayWait() const { return false; }
};

// The source for the tool's log, whatever kind of file it is: reads `fd`
// with read() in the calling thread into a buffer of its own
// (docs/DESIGN.md says why there is no second thread).
class DescriptorSource final : public BlockSource {
public:
    explicit DescriptorSource(int fd);
    Block next(std::string_view carried) override;
    bool mayWait() const override { return mayWait_; }

private:
    int fd_;
    bool mayWait_;
    std::vector<char> buffer_; // kBlockSize bytes, then the slack
};

// A copy of `bytes`, handed out in the blocks a regular file would give.
class MemorySource final : public BlockSource {
public:
    explicit MemorySource(std::string_view bytes);
    Block next(std::string_view carried) override;

private:
    std::string bytes_; // the bytes, then the slack
    std::size_t size_;
    std::size_t position_ = 0; // first byte not handed out
};
