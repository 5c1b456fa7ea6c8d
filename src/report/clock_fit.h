#pragma once

#include "report/epochs.h"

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
    double slope = 0.0;        // ms of offset per s of leading number
    double driftPpm = 0.0;
    double offsetMs = 0.0;     // the line at originPc
    double originPc = 0.0;     // the first line of the first epoch kept
    double spreadMs = 0.0;     // interquartile range of the kept residuals
    std::uint64_t rows = 0;    // first lines
    std::uint64_t setAside = 0;
    std::vector<double> interceptMs;    // per segment, at leading number originPc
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

ClockFit fitClock(const std::vector<Epoch>& epochs);
