#pragma once

#include "report/analysis/epochs.h"

#include <cstdint>
#include <vector>

struct Step {
    std::size_t epoch;  // the first epoch after the step
    double pc;          // its first line's leading number
    double sizeMs;
    bool wholeSeconds;
    long long seconds;  // the whole number, when wholeSeconds
};

struct Gap {
    double pc;          // where the first missing epoch would be
    std::int64_t epochs;
};

// The robust straight line through the first lines' offsets against the
// leading number, with one intercept per stretch between steps.
struct ClockFit {
    bool valid = false;
    std::int64_t epochIntervalS = 1; // the receiver's usual cadence
    double slope = 0.0;        // ms of offset per s of leading number
    double driftPpm = 0.0;     // the slope, in ppm
    double driftUncertaintyPpm = 0.0; // standard error, from the spread and the span
    double offsetMs = 0.0;     // the line at originPc
    double originPc = 0.0;     // the log's first timed line
    double spreadMs = 0.0;     // interquartile range of the kept residuals
    std::uint64_t rows = 0;    // first lines
    std::uint64_t setAside = 0;
    double fenceCentreMs = 0.0; // the median residual of all first lines
    double fenceMs = 0.0;       // set aside beyond this distance from it
    double keptLowerMs = 0.0;   // quartiles of the kept residuals
    double keptUpperMs = 0.0;
    std::vector<double> interceptMs;    // per segment, at leading number originPc
    std::size_t offsetSegment = 0;      // the stretch offsetMs is taken on
    std::vector<std::size_t> segmentOf; // per epoch
    std::vector<double> residualMs;     // per epoch
    std::vector<bool> kept;             // per epoch
    std::vector<Step> steps;
    std::vector<Gap> gaps;
};

// Set aside: a residual more than kFence interquartile ranges (at least
// kResolutionMs) from the median residual.
inline constexpr double kFence = 3.0;
inline constexpr double kResolutionMs = 1.0;

// `firstTimedPc`: the leading number of the log's first timed line, where
// the offset is taken.
ClockFit fitClock(const std::vector<Epoch>& epochs, double firstTimedPc);

// The most common whole number of seconds between consecutive epochs (the
// shorter among equals; 1 when there are none): a receiver that reports
// every 2 s misses no epoch in between.
std::int64_t epochInterval(const std::vector<Epoch>& epochs);
