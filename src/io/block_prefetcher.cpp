#include "io/block_prefetcher.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>
#include <unistd.h>

namespace {

// The thread only reads and waits: a small stack keeps it within tight
// address-space limits.
constexpr std::size_t kStackSize = std::size_t{64} << 10;

} // namespace

BlockPrefetcher::BlockPrefetcher(int fd, std::size_t blockSize, std::size_t slack)
    : fd_(fd), blockSize_(blockSize), slack_(slack)
{
    // Each slot has room for a carried line (shorter than a block) in front
    // and the slack behind.
    const std::size_t slotSize = 2 * blockSize + slack;
    storage_.reset(new (std::nothrow) char[2 * slotSize]);
    if (!storage_) {
        return;
    }
    slots_[0].buffer = storage_.get();
    slots_[1].buffer = storage_.get() + slotSize;
    for (const Slot& slot : slots_) {
        std::memset(slot.buffer + 2 * blockSize, 0, slack);
    }

    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) {
        return;
    }
    const long minimumStack = ::sysconf(_SC_THREAD_STACK_MIN);
    (void)::pthread_attr_setstacksize(&attributes,
                                      std::max(kStackSize, minimumStack > 0 ? static_cast<std::size_t>(minimumStack) : 0));
    // Created with every signal blocked, which it inherits.
    sigset_t all;
    sigset_t previous;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    started_ = ::pthread_create(&thread_, &attributes, &BlockPrefetcher::threadMain, this) == 0;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::pthread_attr_destroy(&attributes);
}

BlockPrefetcher::~BlockPrefetcher()
{
    if (!started_) {
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    ::pthread_join(thread_, nullptr);
}

void* BlockPrefetcher::threadMain(void* self)
{
    static_cast<BlockPrefetcher*>(self)->readAhead();
    return nullptr;
}

void BlockPrefetcher::readAhead()
{
    std::unique_lock lock(mutex_);
    // However it ends, a caller waiting for a block must not wait forever.
    struct Finish {
        BlockPrefetcher& self;
        ~Finish()
        {
            self.finished_ = true;
            self.changed_.notify_all();
        }
    } const finish{*this};
    for (std::uint64_t n = 0;; ++n) {
        changed_.wait(lock, [&] { return quit_ || n < readsAllowed_; });
        if (quit_) {
            return;
        }
        Slot& slot = slots_[n % 2];
        lock.unlock();
        ssize_t got = 0;
        do {
            got = ::read(fd_, slot.buffer + blockSize_, blockSize_);
        } while (got < 0 && (errno == EINTR || errno == EAGAIN) && !quit_);
        const int error = got < 0 ? errno : 0;
        // Only tools that track uninitialised memory (valgrind) can tell.
        if (got >= 0 && static_cast<std::size_t>(got) < blockSize_) {
            std::memset(slot.buffer + blockSize_ + static_cast<std::size_t>(got), 0, slack_); // defined bytes after a short block
        }
        lock.lock();
        slot.got = got;
        slot.error = error;
        ++readsDone_;
        changed_.notify_all();
        if (got <= 0) {
            return;
        }
    }
}

BlockPrefetcher::Block BlockPrefetcher::next(std::string_view carried)
{
    assert(carried.size() <= blockSize_);
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return readsDone_ > taken_ || finished_; });
    if (readsDone_ == taken_) {
        return {const_cast<char*>(carried.data()), carried.size(), Outcome::End, 0}; // called after the end
    }
    const Slot& slot = slots_[taken_ % 2];
    const ssize_t got = slot.got;
    const int error = slot.error;
    lock.unlock();

    // The thread keeps off this slot, and off the other one, which may hold
    // `carried`, until it is given back below.
    char* const data = slot.buffer + blockSize_ - carried.size();
    if (!carried.empty()) {
        std::memmove(data, carried.data(), carried.size());
    }
    const std::size_t size = carried.size() + (got > 0 ? static_cast<std::size_t>(got) : 0);
    const Outcome outcome = got > 0 ? Outcome::Bytes : got == 0 ? Outcome::End : Outcome::Failed;

    lock.lock();
    ++taken_;
    readsAllowed_ = taken_ + 1;
    lock.unlock();
    changed_.notify_all();
    return {data, size, outcome, error};
}
