#include "convert/conversion_pass.h"

#include "convert/line_conversion.h"
#include "convert/messages.h"
#include "format/table_format.h"
#include "io/block_source.h"
#include "io/line_reader.h"
#include "io/output_sink.h"
#include "io/stop_signals.h"
#include "io/table_file.h"
#include "io/table_name.h"

#include <climits>
#include <cstdio>
#include <new>
#include <optional>
#include <unistd.h>

namespace {

int firstPass = 1;

[[gnu::always_inline]] inline ConversionEnd convertLines(LineReader& log, OutputSink& table)
{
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
}

int convertIntoTable(ConversionStreams streams, const char* inputName, bool stdoutIsLog)
{
    const TableName table = tableNameFor(inputName);
    // Standard output that is the table (`> TABLE`), or the table another
    // run holds (`>> TABLE`), gets neither the echo nor a message: the file
    // it names must hold exactly a table.
    const bool stdoutIsTable = isFileNamed(STDOUT_FILENO, table.path);
    // Everything else the pass needs, before the table is touched: only a
    // start without enough memory throws (std::bad_alloc), and the table is
    // then still as it was.
    OutputSink sink(-1);
    DescriptorSource source(streams.input);
    LineReader log(source);
    if (firstPass == 1) {
        streams.output = table.hasBase ? createTableFile(table.path, streams.input) : -1;
        if (streams.output < 0) {
            // A stop signal before the table took its name: the process
            // ends by it, the old table as it was.
            if (!stdoutIsLog && !stdoutIsTable && stopSignal() == 0) {
                writeErrorMessage(writeToStdout, "creating", {table.path});
            }
            return 1;
        }
        firstPass = 0;
    }

    const bool quiet = stdoutIsLog || stdoutIsTable || sameFile(STDOUT_FILENO, streams.output);
    sink.fd = streams.output;
    sink.echoFd = quiet ? -1 : STDOUT_FILENO;
    ConversionEnd end = ConversionEnd::WriteFailed;
    try {
        end = convertLines(log, sink);
    } catch (const std::bad_alloc&) {
        // A line the C library reads (sscanf) takes memory as long as the
        // line: without it the table ends with the rows before, as at a
        // refused write.
        (void)flushSink(sink);
    }
    if (::close(streams.output) != 0 && end == ConversionEnd::EndOfLog) {
        end = ConversionEnd::WriteFailed;
    }
    if (quiet) {
        return 1;
    }

    // The message is built without allocating: once the table exists, the
    // run takes no more memory, so a lack of it cannot lose the message.
    const TableNamePieces name = tableNamePiecesFor(inputName);
    switch (end) {
    case ConversionEnd::EndOfLog:
        writeToStdout(kEndOfLogMessage);
        break;
    case ConversionEnd::ReadFailed:
        writeErrorMessage(writeToStdout, "reading", {inputName});
        break;
    case ConversionEnd::WriteFailed:
        writeErrorMessage(writeToStdout, "writing", {name.directory, name.base, kTableSuffix});
        break;
    case ConversionEnd::Stopped:
        // The process ends by the signal; that says it all.
        break;
    }
    return 1;
}

} // namespace

ConversionEnd convertLog(int logFd, int tableFd, int echoFd)
{
    try {
        OutputSink table(tableFd, echoFd);
        DescriptorSource source(logFd);
        LineReader log(source);
        return convertLines(log, table);
    } catch (const std::bad_alloc&) {
        // Memory is fixed from the start; only a start without it gets here.
        return ConversionEnd::ReadFailed;
    }
}

ConversionEnd convertLog(BlockSource& source, int tableFd, int echoFd)
{
    try {
        OutputSink table(tableFd, echoFd);
        return convertLog(source, table);
    } catch (const std::bad_alloc&) {
        return ConversionEnd::ReadFailed;
    }
}

ConversionEnd convertLog(BlockSource& source, OutputSink& table)
{
    try {
        LineReader log(source);
        return convertLines(log, table);
    } catch (const std::bad_alloc&) {
        return ConversionEnd::ReadFailed;
    }
}

void writeToStdout(std::string_view text)
{
    writeAll(STDOUT_FILENO, text);
}

int runConversionPass(ConversionStreams streams, const char* inputName)
{
    // Standard output that is the log itself (`>> LOG`, `1<> LOG`) would feed
    // the conversion its own output, or overwrite the log: it gets nothing. A
    // terminal cannot feed back, so it gets the echo even if it is the log.
    const bool stdoutIsLog = sameFile(STDOUT_FILENO, streams.input) && ::isatty(STDOUT_FILENO) == 0;
    try {
        return convertIntoTable(streams, inputName, stdoutIsLog);
    } catch (const std::bad_alloc&) {
        // Not enough memory to start: the table is not touched yet.
        reportNoMemory(inputName, streams.input);
        return 1;
    }
}

void reportNoMemory(const char* inputName, int logFd)
{
    const TableNamePieces name = tableNamePiecesFor(inputName);
    const bool stdoutIsLog = sameFile(STDOUT_FILENO, logFd) && ::isatty(STDOUT_FILENO) == 0;
    // The table's path put together on the stack: there is no memory.
    char tablePath[PATH_MAX];
    const int length = std::snprintf(tablePath, sizeof tablePath, "%.*s%.*s%.*s",
                                     static_cast<int>(name.directory.size()), name.directory.data(),
                                     static_cast<int>(name.base.size()), name.base.data(),
                                     static_cast<int>(kTableSuffix.size()), kTableSuffix.data());
    const bool stdoutIsTable = name.hasBase && length > 0 && static_cast<std::size_t>(length) < sizeof tablePath &&
                               isFileNamed(STDOUT_FILENO, tablePath);
    if (!stdoutIsLog && !stdoutIsTable) {
        writeErrorMessage(writeToStdout, "creating", {name.directory, name.base, kTableSuffix});
    }
}
