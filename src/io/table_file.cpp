#include "io/table_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool sameFile(const struct stat& status, const struct stat& otherStatus)
{
    return status.st_dev == otherStatus.st_dev && status.st_ino == otherStatus.st_ino;
}

// False only if another run holds the table: a file system without locks
// must not make the table impossible to write.
bool lockForWriting(int fd)
{
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

bool clearNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags != -1 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

} // namespace

bool sameFile(int fd, int otherFd)
{
    struct stat status {};
    struct stat otherStatus {};
    return ::fstat(fd, &status) == 0 && ::fstat(otherFd, &otherStatus) == 0 && sameFile(status, otherStatus);
}

bool isFileNamed(int fd, const std::string& path)
{
    struct stat status {};
    struct stat named {};
    return ::fstat(fd, &status) == 0 && ::lstat(path.c_str(), &named) == 0 && sameFile(status, named);
}

int createTableFile(const std::string& path, int logFd)
{
    // Only an early refusal, before a device's or FIFO's open can do
    // anything; the checks on the open file decide.
    struct stat named {};
    if (::lstat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
        return -1;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        return -1;
    }
    struct stat tableStatus {};
    const bool usable = ::fstat(fd, &tableStatus) == 0 && S_ISREG(tableStatus.st_mode) && !sameFile(fd, logFd) &&
                        lockForWriting(fd) && ::ftruncate(fd, 0) == 0 && clearNonBlocking(fd);
    if (!usable) {
        ::close(fd);
        return -1;
    }
    return fd;
}

