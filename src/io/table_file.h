#pragma once

#include <string>

// Creates the table as a new file: made exclusively under a passing name in
// the table's folder, locked, and then renamed over `path`, so that the file
// that had the name before is never opened for anything but its lock, and
// keeps its contents under any other name it has. The existing file must be
// a regular file reached by its own name, never the log itself (a hard
// link), and writable by this user; it must not be held by another run; the
// table must not land among devices. The lock is held until the table is
// closed. -1 when it cannot be had: nothing is then changed, and no file of
// the passing name is left.
int createTableFile(const std::string& path, int logFd);

// Whether two file descriptors lead to the same file, by whatever names.
bool sameFile(int fd, int otherFd);

// Whether `fd` is the file that `path` names itself, not through a link.
bool isFileNamed(int fd, const char* path);
inline bool isFileNamed(int fd, const std::string& path)
{
    return isFileNamed(fd, path.c_str());
}
