#pragma once

// The open log and, once the pass has created it, the table.
struct ConversionStreams {
    int input = -1;
    int output = -1;
};

// Converts the whole log named `inputName` (open as streams.input) into its
// table file and standard output, then prints how it ended. Returns 1 when
// it stops, which is always at the end of the log or at a failure.
int runConversionPass(ConversionStreams streams, const char* inputName);
