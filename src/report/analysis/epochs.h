#pragma once

#include "report/reading/log_survey.h"

#include <cstdint>
#include <vector>

// One reported UTC second and its first line: the timed line with the
// smallest leading number among those that report that second.
struct Epoch {
    std::int64_t second;
    double leading;    // of the first line, s
    double offsetMs;   // of the first line
    std::uint32_t begin; // its timed lines: LogSurvey::timed[begin, end), by leading number
    std::uint32_t end;
};

struct EpochTable {
    std::vector<bool> timedTag;  // per tag: a valid time on at least 90% of its lines
    std::uint64_t timedLines = 0; // lines of timed types with a valid time, in the epochs
    std::vector<Epoch> epochs;   // by second
    double firstTimedPc = 0.0;   // the leading number of the log's first timed line
};

// A line's offset in ms: leading number minus the UTC it reports.
double lineOffsetMs(const TimedLine& line);

// Sorts each second's lines by leading number, the lines of timed types
// first within that order kept; fills the table.
EpochTable buildEpochs(LogSurvey& survey);
