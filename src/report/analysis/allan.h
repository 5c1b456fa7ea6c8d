#pragma once

#include "report/analysis/clock_figures.h"
#include "report/analysis/epochs.h"

#include <cstdint>
#include <vector>

struct AllanPoint {
    std::int64_t tauS;
    double adev; // dimensionless
    std::uint64_t terms;
};

// The overlapping Allan deviation (after D. W. Allan, 1966) of the first
// lines' offsets, as a time error x in s, at tau = 1, 2, 4 ... times the
// receiver's cadence up to a third of the log: sqrt(sum (x[i+2m] - 2 x[i+m]
// + x[i])^2 / (2 tau^2 terms)). A term needs its three epochs present and
// `kept` in the fit, in one run of epochs at the cadence without a step:
// terms that straddle a gap or a step are left out.
std::vector<AllanPoint> allanDeviation(const EpochTable& epochs, const ClockSummary& clock,
                                       const std::vector<bool>& kept);
