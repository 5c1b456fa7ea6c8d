#pragma once

#include <string>

// Creates or empties the table: only a regular file reached by its own name
// (no link followed, nothing of other kinds opened, a FIFO's open never
// waited for), never the log itself (a hard link), and only while no other
// run holds it. Nothing is emptied before all that is known; the lock is
// held until the table is closed. -1 when it cannot be had.
int createTableFile(const std::string& path, int logFd);

// Whether two file descriptors lead to the same file, by whatever names.
bool sameFile(int fd, int otherFd);

// Whether `fd` is the file that `path` names itself, not through a link.
bool isFileNamed(int fd, const std::string& path);
