#pragma once

#include "io/block_source.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string_view>
#include <sys/types.h>

// Reads a file ahead in a second thread: while the caller works on one
// block, the kernel copies the next into the other of two buffers, so that
// the copy and the work overlap.
// Accepts: a descriptor whose reads never wait for a sender (a regular
// file); it is read from its current offset, by this thread alone.
// Guarantees:
// - blocks come in file order, each what one read() gave (EINTR and EAGAIN
//   retried); the end of the file or a failed read comes after all bytes
//   before it, and no read is made after it; a failed read comes with its
//   errno, which the reading thread alone can see;
// - the bytes the caller carries over (the start of an unfinished line) are
//   put right in front of the next block without copying the block;
// - the thread blocks every signal, so that signals reach the other threads
//   as before; the destructor ends and joins it, after at most one read;
// - memory is fixed: two buffers of twice the block size and the slack,
//   allocated once;
// - when the buffers or the thread cannot be had, `started()` is false and
//   the descriptor is untouched: the caller reads it itself.
class BlockPrefetcher {
public:
    // Gives Bytes, End or Failed, never Stopped.
    using Outcome = BlockOutcome;
    using Block = ::Block;

    // `slack` bytes past the end of every block handed out are readable.
    BlockPrefetcher(int fd, std::size_t blockSize, std::size_t slack);
    ~BlockPrefetcher();
    BlockPrefetcher(const BlockPrefetcher&) = delete;
    BlockPrefetcher& operator=(const BlockPrefetcher&) = delete;

    bool started() const { return started_; }

    // Waits for the block read ahead and puts `carried` (at most the block
    // size; it may lie in the block handed out before, which is then given
    // back for the next read) in front of it. Called again after an End or
    // a Failed, it gives End with `carried` alone.
    Block next(std::string_view carried);

private:
    struct Slot {
        char* buffer = nullptr; // room for carried bytes, then the block
        ssize_t got = 0;        // what read() gave; -1 a failure
        int error = 0;          // errno of the failure
    };

    static void* threadMain(void* self);
    void readAhead();

    int fd_;
    std::size_t blockSize_;
    std::size_t slack_;
    std::unique_ptr<char[]> storage_;
    Slot slots_[2]{};
    pthread_t thread_{};
    bool started_ = false;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t readsDone_ = 0;    // block n lies in slots_[n % 2]
    std::uint64_t taken_ = 0;        // blocks handed out
    std::uint64_t readsAllowed_ = 2; // the block taken last holds one slot
    bool finished_ = false;          // the thread reads no more
    std::atomic<bool> quit_ = false;
};
