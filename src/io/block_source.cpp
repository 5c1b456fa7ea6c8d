/*
 * Hands out a log in blocks of at most kBlockSize bytes, the caller's unfinished line in front.
 * The descriptor version moves that line to the start of its one buffer and reads behind it,
 * overwriting the block before; the memory version advances a position through its own copy. Both
 * keep slack for the 64-byte line feed search.
 */
#include "io/block_source.h"

#include "io/line_feed_search.h"
#include "io/stop_signals.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

DescriptorSource::DescriptorSource(int fd) : fd_(fd), buffer_(kBlockSize + kLineFeedSearchSlack)
{
    struct stat status {};
    // A failed fstat counts as a file that may wait.
    mayWait_ = !(::fstat(fd, &status) == 0 && S_ISREG(status.st_mode));
}

Block DescriptorSource::next(std::string_view carried)
{
    assert(carried.size() <= kBlockSize);
    char* const data = buffer_.data();
    // The ranges can overlap, hence memmove.
    if (!carried.empty() && carried.data() != data) {
        std::memmove(data, carried.data(), carried.size());
    }
    const std::size_t kept = carried.size();
    for (;;) {
        if (stopSignal() != 0) {
            return {data, kept, BlockOutcome::Stopped, 0};
        }
        // A pipe or terminal is waited for with poll, which a stop signal
        // ends; the loop then sees the signal.
        if (mayWait_ && !waitForDescriptor(fd_, POLLIN)) {
            continue;
        }
        // The line reader carries less than kBlockSize, so the count is above zero and a result of
        // 0 means the end.
        const ssize_t got = ::read(fd_, data + kept, kBlockSize - kept);
        if (got > 0) {
            return {data, kept + static_cast<std::size_t>(got), BlockOutcome::Bytes, 0};
        }
        if (got == 0) {
            return {data, kept, BlockOutcome::End, 0};
        }
        // Either error loops back to the stop signal check.
        if (errno != EINTR && errno != EAGAIN) {
            return {data, kept, BlockOutcome::Failed, errno};
        }
    }
}

MemorySource::MemorySource(std::string_view bytes) : bytes_(bytes), size_(bytes.size())
{
    bytes_.resize(size_ + kLineFeedSearchSlack, '\0');
}

// The carried bytes are already in front of the new ones: the bytes lie in
// one piece.
Block MemorySource::next(std::string_view carried)
{
    assert(carried.size() <= kBlockSize);
    char* const fresh = bytes_.data() + position_;
    assert(carried.empty() || carried.data() + carried.size() == fresh);
    char* const data = fresh - carried.size();
    // With 100 bytes carried, at most 1048476 new ones follow.
    const std::size_t taken = std::min(kBlockSize - carried.size(), size_ - position_);
    position_ += taken;
    return {data, carried.size() + taken, taken > 0 ? BlockOutcome::Bytes : BlockOutcome::End, 0};
}
