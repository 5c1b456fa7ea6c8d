#pragma once

#include "report/analysis/epochs.h"
#include "report/analysis/set_aside.h"

#include <cstdint>
#include <limits>
#include <vector>

struct Step {
    std::size_t epoch; // the first epoch after the step
    double pc;         // its first line's leading number
    double sizeMs;
    bool wholeSeconds;
    long long seconds; // the whole number, when wholeSeconds
};

struct Gap {
    double pc; // where the first missing epoch would be
    std::int64_t epochs;
};

// What the report says of the clock: the fit's figures, for the outputs
// and the steps after the fit.
struct ClockSummary {
    bool valid = false;
    std::int64_t epochIntervalS = 1;  // the receiver's usual cadence
    double slope = 0.0;               // ms of offset per s of leading number
    double driftPpm = 0.0;            // the slope, in ppm
    double driftUncertaintyPpm = 0.0; // standard error, from the spread and the span
    double offsetMs = 0.0;            // the line at originPc
    double originPc = 0.0;            // the log's first timed line
    double spreadMs = 0.0;            // interquartile range of the kept residuals
    std::uint64_t rows = 0;           // first lines
    std::uint64_t setAside = 0;
    double fenceCentreMs = 0.0; // the median residual of all first lines
    double fenceMs = 0.0;       // set aside beyond this distance from it
    double keptLowerMs = 0.0;   // quartiles of the kept residuals
    double keptUpperMs = 0.0;
    double residualMinMs = std::numeric_limits<double>::infinity(); // of the kept residuals
    double residualMaxMs = -std::numeric_limits<double>::infinity();
    std::vector<double> interceptMs; // per stretch, at leading number originPc
    std::size_t offsetSegment = 0;   // the stretch offsetMs is taken on
    std::vector<Step> steps;
    std::vector<Gap> gaps;
};

// What the fit says of each epoch, for the steps after it: its stretch and
// whether it was kept.
struct FitByEpoch {
    Stretches stretches;
    std::vector<bool> kept;
};

struct FittedClock {
    ClockSummary summary;
    FitByEpoch byEpoch;
};

// The figures of the line fitted through the epochs kept: the drift and its
// standard error, the offset at the log's first timed line (`firstTimedPc`)
// on the stretch of the first epoch kept, the steps' sizes, and the gaps at
// the receiver's `cadence`. Only the count of first lines and the cadence
// where the fit is not valid.
FittedClock clockFigures(const OffsetSeries& series, const StepwiseFit& throughAll, const SetAside& aside,
                         double firstTimedPc, std::int64_t cadence);
