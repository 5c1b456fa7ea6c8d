#pragma once

#include <string_view>

class BlockSource;
struct OutputSink;

// The open log and, once the pass has created it, the table.
struct ConversionStreams {
    int input = -1;
    int output = -1;
};

// Stopped: a stop signal came (see stop_signals.h); the rows converted
// before it are out.
enum class ConversionEnd { EndOfLog, ReadFailed, WriteFailed, Stopped };

// Every line of the log becomes one table line, written to `tableFd` and,
// block by block right after it, to `echoFd` (-1 for none; its failures are
// ignored). Stops at the end of the log, at the first failure or at a stop
// signal; the table then ends with a whole row.
ConversionEnd convertLog(int logFd, int tableFd, int echoFd);

// The same from a source of blocks chosen by the caller (a test's bytes in
// memory).
ConversionEnd convertLog(BlockSource& source, int tableFd, int echoFd);

// The same into the caller's sink, which can then serve one log after
// another without a new buffer each time (a fuzz target's inputs).
ConversionEnd convertLog(BlockSource& source, OutputSink& table);

// Converts the whole log named `inputName` (open as streams.input) into its
// table file and standard output, then prints how it ended (nothing when a
// stop signal ended it). Returns 1 when it stops, which is always at the end
// of the log, at a failure or at a stop signal.
int runConversionPass(ConversionStreams streams, const char* inputName);

// Writes `text` to standard output, as every message goes (see writeAll).
void writeToStdout(std::string_view text);

// The message of a run that has not the memory to start, unless standard
// output is the log (open as `logFd`) or the table. Takes no memory.
void reportNoMemory(const char* inputName, int logFd);
