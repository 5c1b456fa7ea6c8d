#pragma once

#include "report/analysis/allan.h"
#include "report/analysis/clock_fit.h"
#include "report/analysis/refclock.h"
#include "report/analysis/sentence_stats.h"

#include <cstdint>
#include <vector>

// Everything the report says about one log or table.
struct Report {
    bool table = false;          // read a table of nmeaclock: no per-sentence parts
    std::uint64_t lines = 0;
    std::uint64_t timedLines = 0;
    std::uint64_t epochs = 0;
    std::int64_t firstSecond = 0; // UTC seconds of the first and last epoch kept
    std::int64_t lastSecond = 0;
    double spanS = 0.0;
    std::uint64_t linesPastEpochCap = 0;
    std::uint64_t unusableLeading = 0;
    ClockFit clock;
    std::vector<SentenceStats> sentences;
    std::vector<PositionStats> positions;
    std::vector<AllanPoint> adev;
    RefclockAdvice refclock;

    // For the picture: a thinned sample of every timed type's offsets, and
    // the fit's stretches between steps.
    struct PlotPoint {
        double sincePc;   // s after the fit's origin
        double offsetMs;
        std::uint16_t tag;
    };
    struct FitStretch {
        double fromPc;    // s after the fit's origin
        double toPc;
        double interceptMs;
    };
    std::vector<PlotPoint> plotPoints;
    std::vector<FitStretch> stretches;
};

struct LogSurvey;

// Consumes the survey's timed lines.
Report analyseSurvey(LogSurvey& survey);
