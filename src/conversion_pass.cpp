#include "conversion_pass.h"

#include "line_conversion.h"
#include "line_reader.h"
#include "messages.h"
#include "output_sink.h"
#include "table_format.h"
#include "table_name.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int firstPass = 1;

bool sameFile(const struct stat& status, const struct stat& otherStatus)
{
    return status.st_dev == otherStatus.st_dev && status.st_ino == otherStatus.st_ino;
}

// Whether two file descriptors lead to the same file, by whatever names.
bool sameFile(int fd, int otherFd)
{
    struct stat status {};
    struct stat otherStatus {};
    return ::fstat(fd, &status) == 0 && ::fstat(otherFd, &otherStatus) == 0 && sameFile(status, otherStatus);
}

// Whether `fd` is the file that `path` names itself, not through a link.
bool isFileNamed(int fd, const std::string& path)
{
    struct stat status {};
    struct stat named {};
    return ::fstat(fd, &status) == 0 && ::lstat(path.c_str(), &named) == 0 && sameFile(status, named);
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

// Creates or empties the table: only a regular file reached by its own name
// (no link followed, nothing of other kinds opened, a FIFO's open never
// waited for), never the log itself (a hard link), and only while no other
// run holds it. Nothing is emptied before all that is known; the lock is
// held until the table is closed. -1 when it cannot be had.
int createTableFile(const std::string& path, int logFd)
{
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

} // namespace

ConversionEnd convertLog(int logFd, int tableFd, int echoFd)
{
    try {
        LineReader log(logFd);
        OutputSink table(tableFd, echoFd);
        ConversionState state;
        for (;;) {
            // A log that is a pipe or a terminal can make the next read wait
            // for the sender: the lines converted so far go out before that.
            if (log.mayWait && !hasBufferedLine(log) && !flushSink(table)) {
                return ConversionEnd::WriteFailed;
            }
            std::string_view line;
            if (!readNextLine(log, line)) {
                break;
            }
            char* const row = reserveBytes(table, kMaxTableLineLength);
            if (table.failed) {
                return ConversionEnd::WriteFailed;
            }
            commitBytes(table, convertLine(line, state, row));
        }
        // The table must be safely out before the end is announced.
        if (!flushSink(table)) {
            return ConversionEnd::WriteFailed;
        }
        if (log.stopped) {
            return ConversionEnd::Stopped;
        }
        return log.failed ? ConversionEnd::ReadFailed : ConversionEnd::EndOfLog;
    } catch (const std::bad_alloc&) {
        // Memory is fixed from the start; only a start without it gets here.
        return ConversionEnd::ReadFailed;
    }
}

int runConversionPass(ConversionStreams streams, const char* inputName)
{
    const TableName table = tableNameFor(inputName);
    // Standard output that is the log itself (`>> LOG`, `1<> LOG`) would feed
    // the conversion its own output, or overwrite the log: it gets nothing. A
    // terminal cannot feed back, so it gets the echo even if it is the log.
    const bool stdoutIsLog = sameFile(STDOUT_FILENO, streams.input) && ::isatty(STDOUT_FILENO) == 0;
    if (firstPass == 1) {
        streams.output = table.hasBase ? createTableFile(table.path, streams.input) : -1;
        if (streams.output < 0) {
            // Standard output may be the table that another run writes.
            if (!stdoutIsLog && !isFileNamed(STDOUT_FILENO, table.path)) {
                writeAll(STDOUT_FILENO, errorMessage("creating", table.path));
            }
            return 1;
        }
        firstPass = 0;
    }

    // Standard output that is the table (`> TABLE`) would put the echo and
    // the message into the table: it gets neither.
    const bool quiet = stdoutIsLog || sameFile(STDOUT_FILENO, streams.output);
    ConversionEnd end = convertLog(streams.input, streams.output, quiet ? -1 : STDOUT_FILENO);
    if (::close(streams.output) != 0 && end == ConversionEnd::EndOfLog) {
        end = ConversionEnd::WriteFailed;
    }
    if (quiet) {
        return 1;
    }

    switch (end) {
    case ConversionEnd::EndOfLog:
        writeAll(STDOUT_FILENO, kEndOfLogMessage);
        break;
    case ConversionEnd::ReadFailed:
        writeAll(STDOUT_FILENO, errorMessage("reading", inputName));
        break;
    case ConversionEnd::WriteFailed:
        writeAll(STDOUT_FILENO, errorMessage("writing", table.path));
        break;
    case ConversionEnd::Stopped:
        // The process ends by the signal; that says it all.
        break;
    }
    return 1;
}
