// Preloaded into the built tool (LD_PRELOAD) to make writes to its table
// fail in ways a test cannot arrange with limits alone. A descriptor is the
// table's when the name it was opened by holds ".zdapc". Set by:
//   NMEACLOCK_SHIM_READ_FAILS      reads of a file whose name holds
//                                  ".unreadable" fail (EIO)
//   NMEACLOCK_SHIM_READ_FAILS_AFTER=n
//                                  reads of such a file give n bytes in all,
//                                  the read that reaches n short, then fail
//                                  (EIO), as a disk that fails mid-file
//   NMEACLOCK_SHIM_TABLE_BYTES=n   writes to the table take n bytes in all,
//                                  the write that reaches n short, then ENOSPC
//   NMEACLOCK_SHIM_TRUNCATE_FAILS  ftruncate of the table fails (EIO)
//   NMEACLOCK_SHIM_CLOSE_FAILS     close of the table closes it, then fails (EIO)
//   NMEACLOCK_SHIM_BIG_MALLOC_FAILS_AFTER=path
//                                  malloc of 512 KiB or more fails from when
//                                  `path` exists (not with a sanitizer's
//                                  allocator)
//   NMEACLOCK_SHIM_MALLOC_FAILS_FROM=n
//                                  malloc of n bytes or more fails (as above)
//   NMEACLOCK_SHIM_MOVE_FOLDER=from:to
//                                  just before the first rename or link of a
//                                  ".zdapc" name, the folder `from` is
//                                  renamed `to` and a new empty `from` made
//   NMEACLOCK_SHIM_FLOCK_RENAMES=from:to
//                                  just before the first flock, the file
//                                  `from` is renamed `to`
//   NMEACLOCK_SHIM_FLOCK_RAISES=n[,m...]
//                                  the first flock raises signal n (then m,
//                                  and so on) first
//   NMEACLOCK_SHIM_RENAMEAT2_FAILS=n
//                                  renameat2 fails with errno n, as on a file
//                                  system without RENAME_NOREPLACE
//   NMEACLOCK_SHIM_LINK_FAILS=n    link and linkat fail with errno n, as on
//                                  a file system without hard links
//   NMEACLOCK_SHIM_NAME_TAKEN=locked:path or unlocked:path
//                                  just before the first renameat2 or link of
//                                  a ".zdapc" name, another run makes `path`
//                                  and, with locked, keeps it locked, as a run
//                                  that made the table a moment earlier
//   NMEACLOCK_SHIM_PLANT_LINK=hard:path or symbolic:path
//                                  just before the first open that creates a
//                                  ".zdapc" name, a link to `path` is made at
//                                  that name, by someone who guessed it
//   NMEACLOCK_SHIM_BLOCK_RAISES=n[,m...]
//                                  the first pthread_sigmask or sigprocmask
//                                  that may block signals raises them first
//   NMEACLOCK_SHIM_WAIT_RAISES=n[,m...]
//                                  the first ppoll or poll raises them first
//   NMEACLOCK_SHIM_DEVICES=path    stat of "/dev" looks at `path` instead
//   NMEACLOCK_SHIM_ROOT=path       stat of "/" looks at `path` instead
// Both names of ftruncate, openat and stat are wrapped, each as itself.
#undef _FILE_OFFSET_BITS
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool nameHolds(int fd, const char* part)
{
    char link[64];
    char target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t size = ::readlink(link, target, sizeof target - 1);
    if (size <= 0) {
        return false;
    }
    target[size] = '\0';
    return std::strstr(target, part) != nullptr;
}

bool isTable(int fd)
{
    return nameHolds(fd, ".zdapc");
}

unsigned long long tableBytes = 0;

template <typename Offset>
int failingTruncate(int fd, Offset length, int (*real)(int, Offset))
{
    if (std::getenv("NMEACLOCK_SHIM_TRUNCATE_FAILS") != nullptr && isTable(fd)) {
        errno = EIO;
        return -1;
    }
    return real(fd, length);
}

// The errno a setting names, 0 when it is not set.
int failureSet(const char* setting)
{
    const char* const value = std::getenv(setting);
    return value == nullptr ? 0 : std::atoi(value);
}

// Raises each signal that `setting` lists ("15", or "15,2" for 15 and then
// 2), each handled before the next is raised.
void raiseListed(const char* setting)
{
    for (const char* text = std::getenv(setting); text != nullptr && *text != '\0';) {
        char* end = nullptr;
        const long signal = std::strtol(text, &end, 10);
        if (end == text) {
            return;
        }
        (void)::raise(static_cast<int>(signal));
        text = *end == ',' ? end + 1 : end;
    }
}

} // namespace

extern "C" {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NMEACLOCK_SHIM_ASAN
#endif
#endif
#if !defined(__SANITIZE_ADDRESS__) && !defined(NMEACLOCK_SHIM_ASAN) // whose allocator must see every block
void* __libc_malloc(size_t size);

void* malloc(size_t size)
{
    const char* const path = size >= (size_t{512} << 10) ? std::getenv("NMEACLOCK_SHIM_BIG_MALLOC_FAILS_AFTER")
                                                         : nullptr;
    struct stat status {};
    const char* const least = std::getenv("NMEACLOCK_SHIM_MALLOC_FAILS_FROM");
    if ((path != nullptr && ::stat(path, &status) == 0) ||
        (least != nullptr && size >= std::strtoull(least, nullptr, 10))) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}
#endif

ssize_t read(int fd, void* data, size_t size)
{
    static const auto real = next<ssize_t (*)(int, void*, size_t)>("read");
    if (std::getenv("NMEACLOCK_SHIM_READ_FAILS") != nullptr && nameHolds(fd, ".unreadable")) {
        errno = EIO;
        return -1;
    }
    if (const char* const after = std::getenv("NMEACLOCK_SHIM_READ_FAILS_AFTER");
        after != nullptr && nameHolds(fd, ".unreadable")) {
        static unsigned long long given = 0;
        const unsigned long long limit = std::strtoull(after, nullptr, 10);
        if (given >= limit) {
            errno = EIO;
            return -1;
        }
        const ssize_t got = real(fd, data, static_cast<size_t>(std::min<unsigned long long>(size, limit - given)));
        if (got > 0) {
            given += static_cast<unsigned long long>(got);
        }
        return got;
    }
    return real(fd, data, size);
}

ssize_t write(int fd, const void* data, size_t size)
{
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    const char* const limitText = std::getenv("NMEACLOCK_SHIM_TABLE_BYTES");
    if (limitText == nullptr || !isTable(fd)) {
        return real(fd, data, size);
    }
    const unsigned long long limit = std::strtoull(limitText, nullptr, 10);
    if (tableBytes >= limit) {
        errno = ENOSPC;
        return -1;
    }
    const size_t allowed = static_cast<size_t>(std::min<unsigned long long>(size, limit - tableBytes));
    const ssize_t written = real(fd, data, allowed);
    if (written > 0) {
        tableBytes += static_cast<unsigned long long>(written);
    }
    return written;
}

int ftruncate(int fd, off_t length)
{
    static const auto real = next<int (*)(int, off_t)>("ftruncate");
    return failingTruncate(fd, length, real);
}

int ftruncate64(int fd, off64_t length)
{
    static const auto real = next<int (*)(int, off64_t)>("ftruncate64");
    return failingTruncate(fd, length, real);
}

int flock(int fd, int operation)
{
    static const auto real = next<int (*)(int, int)>("flock");
    static bool first = true;
    if (first) {
        first = false;
        const char* const renames = std::getenv("NMEACLOCK_SHIM_FLOCK_RENAMES");
        const char* const colon = renames == nullptr ? nullptr : std::strchr(renames, ':');
        if (colon != nullptr) {
            char from[PATH_MAX];
            std::snprintf(from, sizeof from, "%.*s", static_cast<int>(colon - renames), renames);
            static const auto realRename = next<int (*)(const char*, const char*)>("rename");
            (void)realRename(from, colon + 1);
        }
        raiseListed("NMEACLOCK_SHIM_FLOCK_RAISES");
    }
    return real(fd, operation);
}

// The folder of the table replaced while the run places its table: once.
static void moveFolderOnce(const char* name)
{
    static bool moved = false;
    const char* const setting = std::getenv("NMEACLOCK_SHIM_MOVE_FOLDER");
    const char* const colon = setting == nullptr ? nullptr : std::strchr(setting, ':');
    if (moved || colon == nullptr || std::strstr(name, ".zdapc") == nullptr) {
        return;
    }
    moved = true;
    char from[PATH_MAX];
    std::snprintf(from, sizeof from, "%.*s", static_cast<int>(colon - setting), setting);
    static const auto realRename = next<int (*)(const char*, const char*)>("rename");
    if (realRename(from, colon + 1) == 0) {
        (void)::mkdir(from, 0755);
    }
}

// Another run makes the table's name, once, in the moment between this
// run's look at the name and its rename: it still writes it (locked), or
// has finished (unlocked). The lock is held by a descriptor of its own,
// which a flock on any other descriptor of the file meets, in this process
// too.
static void takeNameOnce(const char* from)
{
    static bool taken = false;
    const char* const setting = std::getenv("NMEACLOCK_SHIM_NAME_TAKEN");
    const char* const colon = setting == nullptr ? nullptr : std::strchr(setting, ':');
    if (taken || colon == nullptr || std::strstr(from, ".zdapc") == nullptr) {
        return;
    }
    taken = true;
    static const auto realWrite = next<ssize_t (*)(int, const void*, size_t)>("write");
    static const auto realFlock = next<int (*)(int, int)>("flock");
    const int fd = ::open(colon + 1, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const char table[] = "another run's table\n";
    if (fd < 0 || realWrite(fd, table, sizeof table - 1) != static_cast<ssize_t>(sizeof table - 1)) {
        std::abort();
    }
    if (std::strncmp(setting, "locked:", 7) == 0) {
        (void)realFlock(fd, LOCK_EX); // held until the process ends
    } else {
        static const auto realClose = next<int (*)(int)>("close");
        (void)realClose(fd);
    }
}

// A stop signal just before the process blocks the signals to look at its
// flag, and one just before it waits: the two moments where a wake-up can
// be lost. Once each.
static void raiseBeforeBlock(int how, const sigset_t* set)
{
    static bool raised = false;
    if (!raised && set != nullptr && how != SIG_UNBLOCK) {
        raised = true;
        raiseListed("NMEACLOCK_SHIM_BLOCK_RAISES");
    }
}

static void raiseBeforeWait()
{
    static bool raised = false;
    if (!raised) {
        raised = true;
        raiseListed("NMEACLOCK_SHIM_WAIT_RAISES");
    }
}

int pthread_sigmask(int how, const sigset_t* set, sigset_t* previous)
{
    static const auto real = next<int (*)(int, const sigset_t*, sigset_t*)>("pthread_sigmask");
    raiseBeforeBlock(how, set);
    return real(how, set, previous);
}

int sigprocmask(int how, const sigset_t* set, sigset_t* previous)
{
    static const auto real = next<int (*)(int, const sigset_t*, sigset_t*)>("sigprocmask");
    raiseBeforeBlock(how, set);
    return real(how, set, previous);
}

int ppoll(struct pollfd* descriptors, nfds_t count, const struct timespec* timeout, const sigset_t* mask)
{
    static const auto real = next<int (*)(struct pollfd*, nfds_t, const struct timespec*, const sigset_t*)>("ppoll");
    raiseBeforeWait();
    return real(descriptors, count, timeout, mask);
}

int poll(struct pollfd* descriptors, nfds_t count, int timeout)
{
    static const auto real = next<int (*)(struct pollfd*, nfds_t, int)>("poll");
    raiseBeforeWait();
    return real(descriptors, count, timeout);
}

// A link of the kind the setting names, to its path, made at `name` in
// `folder` before the run can make a file there: once.
static void plantLinkOnce(int folder, const char* name, int flags)
{
    static bool planted = false;
    const char* const setting = std::getenv("NMEACLOCK_SHIM_PLANT_LINK");
    const char* const colon = setting == nullptr ? nullptr : std::strchr(setting, ':');
    if (planted || colon == nullptr || (flags & O_CREAT) == 0 || std::strstr(name, ".zdapc") == nullptr) {
        return;
    }
    planted = true;
    static const auto realLinkat = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    const int made = std::strncmp(setting, "hard:", 5) == 0 ? realLinkat(AT_FDCWD, colon + 1, folder, name, 0)
                                                            : ::symlinkat(colon + 1, folder, name);
    if (made != 0) {
        std::abort();
    }
}

// The mode an open passes where it may create a file, as the C library
// reads it.
static mode_t modeOf(int flags, va_list rest)
{
    return ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) ? va_arg(rest, mode_t) : 0;
}

int openat(int folder, const char* name, int flags, ...)
{
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = modeOf(flags, rest);
    va_end(rest);
    plantLinkOnce(folder, name, flags);
    return real(folder, name, flags, mode);
}

int openat64(int folder, const char* name, int flags, ...)
{
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat64");
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = modeOf(flags, rest);
    va_end(rest);
    plantLinkOnce(folder, name, flags);
    return real(folder, name, flags, mode);
}

// Where a stat of `path` looks: the devices' folder and the root can be
// moved, to show where a table lands as if they lay elsewhere.
static const char* statPath(const char* path)
{
    const char* const setting = std::strcmp(path, "/dev") == 0 ? std::getenv("NMEACLOCK_SHIM_DEVICES")
                                : std::strcmp(path, "/") == 0  ? std::getenv("NMEACLOCK_SHIM_ROOT")
                                                               : nullptr;
    return setting == nullptr ? path : setting;
}

int stat(const char* path, struct stat* status)
{
    static const auto real = next<int (*)(const char*, struct stat*)>("stat");
    return real(statPath(path), status);
}

int stat64(const char* path, struct stat64* status)
{
    static const auto real = next<int (*)(const char*, struct stat64*)>("stat64");
    return real(statPath(path), status);
}

int rename(const char* from, const char* to)
{
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    moveFolderOnce(from);
    return real(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    moveFolderOnce(from);
    return real(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
{
    static const auto real = next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    moveFolderOnce(from);
    takeNameOnce(from);
    if (const int failure = failureSet("NMEACLOCK_SHIM_RENAMEAT2_FAILS"); failure != 0) {
        errno = failure;
        return -1;
    }
    return real(fromFolder, from, toFolder, to, flags);
}

int link(const char* from, const char* to)
{
    static const auto real = next<int (*)(const char*, const char*)>("link");
    moveFolderOnce(from);
    takeNameOnce(from);
    if (const int failure = failureSet("NMEACLOCK_SHIM_LINK_FAILS"); failure != 0) {
        errno = failure;
        return -1;
    }
    return real(from, to);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    static const auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    moveFolderOnce(from);
    takeNameOnce(from);
    if (const int failure = failureSet("NMEACLOCK_SHIM_LINK_FAILS"); failure != 0) {
        errno = failure;
        return -1;
    }
    return real(fromFolder, from, toFolder, to, flags);
}

int close(int fd)
{
    static const auto real = next<int (*)(int)>("close");
    const bool fails = std::getenv("NMEACLOCK_SHIM_CLOSE_FAILS") != nullptr && isTable(fd);
    const int result = real(fd);
    if (fails && result == 0) {
        errno = EIO;
        return -1;
    }
    return result;
}
}
