#include "io/table_file.h"

#include "io/stop_signals.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <climits>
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

// The folder and the file name of `path`.
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Devices are made by the system, not by runs: a log such as /dev/zero
// gets no table beside it, even for root. Among devices: /dev itself, and
// any folder on its file system where that is one of its own (devtmpfs),
// not the root's.
bool isAmongDevices(int folderFd)
{
    struct stat folderStatus {};
    struct stat devices {};
    struct stat root {};
    if (::fstat(folderFd, &folderStatus) != 0) {
        return true; // no table can be made there anyway
    }
    if (::stat("/dev", &devices) != 0) {
        return false;
    }
    return sameFile(folderStatus, devices) ||
           (folderStatus.st_dev == devices.st_dev && ::stat("/", &root) == 0 && root.st_dev != devices.st_dev);
}

// Whether `fd` is the file that `name` in the folder names itself.
bool isFileNamedIn(int fd, int folderFd, const std::string& name)
{
    struct stat status {};
    struct stat named {};
    return ::fstat(fd, &status) == 0 && ::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           sameFile(status, named);
}

// How much of the table's name the passing name keeps: all of it where the
// file system takes a name 10 bytes longer, less where the table's name is
// already near the longest one it takes.
std::size_t passingNameKeeps(int folderFd, const std::string& name)
{
    const long longest = ::fpathconf(folderFd, _PC_NAME_MAX);
    const std::size_t limit = longest > 0 ? static_cast<std::size_t>(longest) : std::size_t{NAME_MAX};
    return limit > 10 + name.size() ? name.size() : limit > 10 ? limit - 10 : 0;
}

// A new file of a name no other file has, beside the table: the name ends
// in letters drawn from the clock and the process, tried again while taken.
// Mode 0666 less the umask, as any new file.
int createPassingFile(int folderFd, const std::string& name, std::string& passingName)
{
    const std::string kept = name.substr(0, passingNameKeeps(folderFd, name));
    std::uint64_t seed = static_cast<std::uint64_t>(::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        seed = seed * 6364136223846793005U + static_cast<std::uint64_t>(now.tv_nsec) + 1442695040888963407U;
        char letters[8];
        std::uint64_t bits = seed >> 16;
        for (char& letter : letters) {
            letter = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[bits % 62];
            bits /= 62;
        }
        passingName = "." + kept + "." + std::string(letters, 8);
        const int fd = ::openat(folderFd, passingName.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

enum class Existing { None, Held, Refused };

// Looks at the file that `name` in the folder names now. Held: it is locked
// by this run (in `heldFd`) and still has the name. None: no file has the
// name.
Existing holdExisting(int folderFd, const std::string& name, int logFd, int& heldFd)
{
    struct stat named {};
    if (::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? Existing::None : Existing::Refused;
    }
    // Before any open: a device's or FIFO's open could act, or wait.
    struct stat log {};
    if (!S_ISREG(named.st_mode) || (::fstat(logFd, &log) == 0 && sameFile(named, log))) {
        return Existing::Refused;
    }
    // Opened for writing, not written: only one who may write the table
    // may replace it, as when it was emptied in place.
    heldFd = ::openat(folderFd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (heldFd < 0) {
        return Existing::Refused;
    }
    struct stat held {};
    // Locked first, then checked that the name still leads to it: a run
    // that replaced it in between holds the new file, which the next look
    // finds.
    if (::fstat(heldFd, &held) != 0 || !S_ISREG(held.st_mode) || !lockForWriting(heldFd) ||
        !isFileNamedIn(heldFd, folderFd, name) || ::fstat(logFd, &log) != 0 || sameFile(held, log)) {
        ::close(heldFd);
        heldFd = -1;
        return Existing::Refused;
    }
    return Existing::Held;
}

// Puts the new file in place of `name` only where no file has come there
// since the look: renameat2's RENAME_NOREPLACE, or link() where the file
// system knows no such rename.
bool placeWhereNone(int folderFd, const std::string& passingName, const std::string& name)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(folderFd, passingName.c_str(), folderFd, name.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        return false;
    }
#endif
    if (::linkat(folderFd, passingName.c_str(), folderFd, name.c_str(), 0) == 0) {
        (void)::unlinkat(folderFd, passingName.c_str(), 0);
        return true;
    }
    // A file system without hard links: a plain rename, which a run that
    // makes the same table at this very moment could meet.
    if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS) {
        return ::renameat(folderFd, passingName.c_str(), folderFd, name.c_str()) == 0;
    }
    return false;
}

// A descriptor closed when it goes out of scope, however that happens.
struct HeldFile {
    int fd = -1;
    HeldFile() = default;
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    ~HeldFile() { release(); }
    void release()
    {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
};

// Everything happens in the folder as opened here: one that is renamed or
// replaced during the run still gets the table and loses its passing file.
int createTableFileIn(int folderFd, const std::string& name, int logFd)
{
    HeldFile held;
    // An early look, so that a refusal makes no passing file at all.
    if (isAmongDevices(folderFd) || holdExisting(folderFd, name, logFd, held.fd) == Existing::Refused) {
        return -1;
    }
    std::string passingName;
    const int fd = createPassingFile(folderFd, name, passingName);
    bool placed = false;
    if (fd >= 0 && lockForWriting(fd)) {
        // A stop signal before the table takes the name leaves the old
        // table as it was: no rows would replace it.
        for (int attempt = 0; attempt < 10 && !placed && stopSignal() == 0; ++attempt) {
            if (held.fd < 0) {
                const Existing existing = holdExisting(folderFd, name, logFd, held.fd);
                if (existing == Existing::Refused) {
                    break;
                }
                if (existing == Existing::None) {
                    placed = placeWhereNone(folderFd, passingName, name);
                    if (!placed && errno != EEXIST) {
                        break;
                    }
                    continue; // another run made the table in between: look again
                }
            }
            placed = ::renameat(folderFd, passingName.c_str(), folderFd, name.c_str()) == 0;
            held.release();
            if (!placed) {
                break;
            }
        }
    }
    if (!placed && fd >= 0) {
        ::unlinkat(folderFd, passingName.c_str(), 0);
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool sameFile(int fd, int otherFd)
{
    struct stat status {};
    struct stat otherStatus {};
    return ::fstat(fd, &status) == 0 && ::fstat(otherFd, &otherStatus) == 0 && sameFile(status, otherStatus);
}

bool isFileNamed(int fd, const char* path)
{
    struct stat status {};
    struct stat named {};
    return ::fstat(fd, &status) == 0 && ::lstat(path, &named) == 0 && sameFile(status, named);
}

int createTableFile(const std::string& path, int logFd)
{
    const std::string name = nameOf(path);
#ifdef O_PATH
    const int folderFd = ::open(folderOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
    const int folderFd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
    if (folderFd < 0) {
        return -1;
    }
    const int fd = createTableFileIn(folderFd, name, logFd);
    ::close(folderFd);
    return fd;
}
