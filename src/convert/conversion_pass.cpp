#include "convert/conversion_pass.h"

#include "convert/line_conversion.h"
#include "io/line_reader.h"
#include "convert/messages.h"
#include "io/output_sink.h"
#include "format/table_format.h"
#include "io/table_file.h"
#include "io/table_name.h"

#include <memory>
#include <new>
#include <unistd.h>

namespace {

int firstPass = 1;

} // namespace

namespace {

ConversionEnd convertLines(BlockSource& blocks, OutputSink& table)
{
    LineReader log(blocks);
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

} // namespace

ConversionEnd convertLog(int logFd, int tableFd, int echoFd)
{
    try {
        OutputSink table(tableFd, echoFd);
        // Last: it reads ahead in a second thread only with the memory the
        // rest leaves.
        const std::unique_ptr<BlockSource> log = openBlockSource(logFd);
        return convertLines(*log, table);
    } catch (const std::bad_alloc&) {
        // Memory is fixed from the start; only a start without it gets here.
        return ConversionEnd::ReadFailed;
    }
}

ConversionEnd convertLog(BlockSource& log, int tableFd, int echoFd)
{
    try {
        OutputSink table(tableFd, echoFd);
        return convertLines(log, table);
    } catch (const std::bad_alloc&) {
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
