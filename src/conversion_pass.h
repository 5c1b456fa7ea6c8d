#pragma once

// The open log and, once the pass has created it, the table.
struct ConversionStreams {
    int input = -1;
    int output = -1;
};

enum class ConversionEnd { EndOfLog, ReadFailed, WriteFailed };

// Every line of the log becomes one table line, written to `tableFd` and,
// block by block right after it, to `echoFd` (-1 for none; its failures are
// ignored). Stops at the end of the log or at the first failure.
ConversionEnd convertLog(int logFd, int tableFd, int echoFd);

// Converts the whole log named `inputName` (open as streams.input) into its
// table file and standard output, then prints how it ended. Returns 1 when
// it stops, which is always at the end of the log or at a failure.
int runConversionPass(ConversionStreams streams, const char* inputName);
