#pragma once

#include "report/analysis/clock_fit.h"

#include <cstdint>
#include <vector>

// Set aside: a first line whose residual from the fit through all lies
// more than kFence interquartile ranges (at least kResolutionMs) from their
// median. What is set aside takes no part in the figures: the line is
// fitted again through the epochs kept (once; those set aside stay so).
inline constexpr double kFence = 3.0;
inline constexpr double kResolutionMs = 1.0;

struct SetAside {
    std::vector<bool> kept;     // per epoch
    std::uint64_t count = 0;    // of the epochs set aside
    double fenceCentreMs = 0.0; // the median residual of the fit through all
    double fenceMs = 0.0;       // set aside beyond this distance from it
    LineFit line;               // through the epochs kept; the fit through all where that fails
    double keptLowerMs = 0.0;   // quartiles of the kept epochs' residuals from `line`
    double keptUpperMs = 0.0;
};

// Nothing when `throughAll` is not valid.
SetAside setAside(const OffsetSeries& series, const StepwiseFit& throughAll);
