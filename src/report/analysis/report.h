#pragma once

#include "report/analysis/allan.h"
#include "report/analysis/clock_figures.h"
#include "report/analysis/picture.h"
#include "report/analysis/refclock.h"
#include "report/analysis/sentence_stats.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Everything the report says about one log or table: the summaries the
// outputs write, and nothing of the analysis behind them.
struct Report {
    bool table = false; // read a table of nmeaclock: no per-sentence parts
    std::uint64_t lines = 0;
    std::uint64_t timedLines = 0;
    std::uint64_t epochs = 0;
    std::int64_t firstSecond = 0; // UTC seconds of the first and last epoch kept
    std::int64_t lastSecond = 0;
    double spanS = 0.0;
    std::size_t epochCap = 0; // the lines an epoch keeps at most
    std::uint64_t linesPastEpochCap = 0;
    std::uint64_t unusableLeading = 0;
    ClockSummary clock;
    std::vector<SentenceStats> sentences;
    std::vector<PositionStats> positions;
    std::vector<AllanPoint> adev;
    RefclockAdvice refclock;
    std::vector<PlotPoint> plotPoints;
    std::vector<FitStretch> stretches;
};
