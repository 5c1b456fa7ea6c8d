#pragma once

#include "report/reading/log_survey.h"

#include <cstdint>
#include <vector>

// One reported UTC second and its first line: the timed line with the
// smallest leading number among those that report that second.
struct Epoch {
    std::int64_t second;
    double leading;      // of the first line, s
    double offsetMs;     // of the first line
    std::uint32_t begin; // its lines: EpochTable::lines[begin, end), by leading number
    std::uint32_t end;
};

// The epochs and the lines they are made of, built once: the steps after
// this one only read it.
struct EpochTable {
    std::vector<bool> timedTag;   // per tag: a valid time on at least 90% of its lines
    std::vector<TimedLine> lines; // of the timed types, by second, each second's by leading number
    std::vector<Epoch> epochs;    // by second
    double firstTimedPc = 0.0;    // the leading number of the log's first timed line
};

// A line's offset in ms: leading number minus the UTC it reports.
double lineOffsetMs(const TimedLine& line);

// `timed`: the survey's timed lines, by second. The lines of types that
// are not timed go; each second's are ordered by leading number, those of
// equal leading numbers in the log's order.
EpochTable buildEpochs(const std::vector<TagCount>& tags, bool table, std::vector<TimedLine> timed);

// The most common whole number of seconds between consecutive epochs (the
// shorter among equals; 1 when there are none): a receiver that reports
// every 2 s misses no epoch in between.
std::int64_t epochInterval(const std::vector<Epoch>& epochs);

// The first lines' offsets against their leading numbers, as the steps and
// the fit take them.
struct OffsetSeries {
    double base = 0.0;     // the first epoch's leading number
    std::vector<double> x; // leading number - base, s
    std::vector<double> y; // offset, ms
};

OffsetSeries firstLineOffsets(const std::vector<Epoch>& epochs);
