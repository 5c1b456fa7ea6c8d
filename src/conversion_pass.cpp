#include "conversion_pass.h"

#include "line_reader.h"
#include "log_line_parser.h"
#include "messages.h"
#include "output_sink.h"
#include "table_format.h"
#include "table_name.h"

#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int firstPass = 1;

// Whether two file descriptors lead to the same file, by whatever names.
bool sameFile(int fd, int otherFd)
{
    struct stat status {};
    struct stat otherStatus {};
    return ::fstat(fd, &status) == 0 && ::fstat(otherFd, &otherStatus) == 0 &&
           status.st_dev == otherStatus.st_dev && status.st_ino == otherStatus.st_ino;
}

// Creates or empties the table, unless that would empty the log itself (by
// the same name, a symbolic or a hard link). -1 when it cannot be had.
int createTableFile(const std::string& path, int logFd)
{
    // No O_TRUNC: the file must be known not to be the log before it is emptied.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        return -1;
    }
    struct stat tableStatus {};
    const bool usable = ::fstat(fd, &tableStatus) == 0 && !sameFile(fd, logFd) &&
                        (!S_ISREG(tableStatus.st_mode) || ::ftruncate(fd, 0) == 0);
    if (!usable) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool isRegularFile(int fd)
{
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

ConversionEnd convertLog(int logFd, int tableFd, int echoFd)
{
    LineReader log(logFd);
    OutputSink table(tableFd, echoFd);
    // A log that is a pipe or a terminal can make the next read wait for the
    // sender: the lines converted so far go out before that.
    const bool logMayWait = !isRegularFile(logFd);
    SentenceFields fields;
    TypedLine typed; // the line's two values as typed, when the fast parser read them
    bool lineTooLong = false;
    try {
        for (;;) {
            if (logMayWait && !hasBufferedLine(log) && !flushSink(table)) {
                return ConversionEnd::WriteFailed;
            }
            std::string_view line;
            if (!readNextLine(log, line)) {
                break;
            }
            parseLogLine(line, fields, typed);
            char* const tableLine = reserveBytes(table, kMaxTableLineLength);
            if (table.failed) {
                return ConversionEnd::WriteFailed;
            }
            const std::size_t length = formatTableLine(fields.leadingValue, fields.secondsOfDay, typed, tableLine);
            commitBytes(table, length);
        }
    } catch (const std::bad_alloc&) {
        // A line longer than memory can hold: the log cannot be read on, but
        // the lines before it are kept.
        lineTooLong = true;
    }
    // The table must be safely out before the end is announced.
    if (!flushSink(table)) {
        return ConversionEnd::WriteFailed;
    }
    return (log.failed || lineTooLong) ? ConversionEnd::ReadFailed : ConversionEnd::EndOfLog;
}

int runConversionPass(ConversionStreams streams, const char* inputName)
{
    const TableName table = tableNameFor(inputName);
    if (firstPass == 1) {
        streams.output = table.hasBase ? createTableFile(table.path, streams.input) : -1;
        if (streams.output < 0) {
            writeAll(STDOUT_FILENO, errorMessage("creating", table.path));
            return 1;
        }
        firstPass = 0;
    }

    // Standard output that is the log itself (`>> LOG`) would feed the
    // conversion its own output without end; standard output that is the
    // table (`> TABLE`) would put the echo and the message into the table.
    // Neither gets the echo, and the table gets no message either.
    const bool stdoutIsTable = sameFile(STDOUT_FILENO, streams.output);
    const bool echo = !stdoutIsTable && !sameFile(STDOUT_FILENO, streams.input);
    ConversionEnd end = convertLog(streams.input, streams.output, echo ? STDOUT_FILENO : -1);
    if (::close(streams.output) != 0 && end == ConversionEnd::EndOfLog) {
        end = ConversionEnd::WriteFailed;
    }
    if (stdoutIsTable) {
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
    }
    return 1;
}
