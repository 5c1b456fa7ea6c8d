#include "io/table_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool sameFile(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// False only if another run holds the file: a file system without locks
// must not make the table impossible to write.
bool lockForWriting(int fd)
{
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Devices are made by the system, not by runs: a log such as /dev/zero
// gets no table beside it, even for root. Among devices: /dev itself, and
// any folder on its file system where that is one of its own (devtmpfs),
// not the root's.
bool isAmongDevices(const std::string& folder)
{
    struct stat folderStatus {};
    struct stat devices {};
    struct stat root {};
    if (::stat(folder.c_str(), &folderStatus) != 0) {
        return true; // no table can be made there anyway
    }
    if (::stat("/dev", &devices) != 0) {
        return false;
    }
    return sameFile(folderStatus, devices) ||
           (folderStatus.st_dev == devices.st_dev && ::stat("/", &root) == 0 && root.st_dev != devices.st_dev);
}

// A new file of a name no other file has, beside the table: the name ends
// in letters drawn from the clock and the process, tried again while taken.
// Mode 0666 less the umask, as any new file.
int createPassingFile(const std::string& path, std::string& passingName)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::uint64_t seed = static_cast<std::uint64_t>(::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        seed = seed * 6364136223846793005U + static_cast<std::uint64_t>(now.tv_nsec) + 1442695040888963407U;
        char letters[8];
        std::uint64_t bits = seed >> 16;
        for (char& letter : letters) {
            letter = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[bits % 62];
            bits /= 62;
        }
        passingName = path.substr(0, nameStart) + "." + path.substr(nameStart) + "." + std::string(letters, 8);
        const int fd = ::open(passingName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                              0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

enum class Existing { None, Held, Refused };

// Looks at the file that `path` names now. Held: it is locked by this run
// (in `heldFd`) and still has the name. None: no file has the name.
Existing holdExisting(const std::string& path, int logFd, int& heldFd)
{
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0) {
        return errno == ENOENT ? Existing::None : Existing::Refused;
    }
    // Before any open: a device's or FIFO's open could act, or wait.
    struct stat log {};
    if (!S_ISREG(named.st_mode) || (::fstat(logFd, &log) == 0 && sameFile(named, log))) {
        return Existing::Refused;
    }
    // Opened for writing, not written: only one who may write the table
    // may replace it, as when it was emptied in place.
    heldFd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (heldFd < 0) {
        return Existing::Refused;
    }
    struct stat held {};
    // Locked first, then checked that the name still leads to it: a run
    // that replaced it in between holds the new file, which the next look
    // finds.
    if (::fstat(heldFd, &held) != 0 || !S_ISREG(held.st_mode) || !lockForWriting(heldFd) ||
        !isFileNamed(heldFd, path) || ::fstat(logFd, &log) != 0 || sameFile(held, log)) {
        ::close(heldFd);
        heldFd = -1;
        return Existing::Refused;
    }
    return Existing::Held;
}

// Puts the new file in place of `path` only where no file has come there
// since the look: renameat2's RENAME_NOREPLACE, or link() where the file
// system knows no such rename.
bool placeWhereNone(const std::string& passingName, const std::string& path)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, passingName.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
#endif
    if (::link(passingName.c_str(), path.c_str()) == 0) {
        (void)::unlink(passingName.c_str());
        return true;
    }
    // A file system without hard links: a plain rename, which a run that
    // makes the same table at this very moment could meet.
    if (errno == EPERM || errno == EOPNOTSUPP) {
        return ::rename(passingName.c_str(), path.c_str()) == 0;
    }
    return false;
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
    int heldFd = -1;
    // An early look, so that a refusal makes no passing file at all.
    if (isAmongDevices(folderOf(path)) || holdExisting(path, logFd, heldFd) == Existing::Refused) {
        if (heldFd >= 0) {
            ::close(heldFd);
        }
        return -1;
    }
    std::string passingName;
    const int fd = createPassingFile(path, passingName);
    bool placed = false;
    if (fd >= 0 && lockForWriting(fd)) {
        for (int attempt = 0; attempt < 10 && !placed; ++attempt) {
            if (heldFd < 0) {
                const Existing existing = holdExisting(path, logFd, heldFd);
                if (existing == Existing::Refused) {
                    break;
                }
                if (existing == Existing::None) {
                    placed = placeWhereNone(passingName, path);
                    if (!placed && errno != EEXIST) {
                        break;
                    }
                    continue; // another run made the table in between: look again
                }
            }
            placed = ::rename(passingName.c_str(), path.c_str()) == 0;
            ::close(heldFd);
            heldFd = -1;
            if (!placed) {
                break;
            }
        }
    }
    if (heldFd >= 0) {
        ::close(heldFd);
    }
    if (!placed && fd >= 0) {
        ::unlink(passingName.c_str());
        ::close(fd);
        return -1;
    }
    return fd;
}
