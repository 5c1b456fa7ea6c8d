#pragma once

#include "report/analysis/epochs.h"

#include <cstddef>
#include <vector>

// The stretches between steps: stretch s runs over the epochs
// [bounds[s], bounds[s + 1]).
struct Stretches {
    std::vector<std::size_t> stepAt; // the first epoch after each step
    std::vector<std::size_t> bounds; // 0, stepAt, then the count of epochs

    std::size_t count() const { return bounds.empty() ? 0 : bounds.size() - 1; }
    // The stretch of an epoch.
    std::size_t of(std::size_t epoch) const;
};

Stretches stretchesBetween(const std::vector<std::size_t>& stepAt, std::size_t epochs);

// A robust straight line through the first lines' offsets: one slope
// across the steps, one intercept per stretch.
struct LineFit {
    double slope = 0.0;              // ms of offset per s of leading number
    std::vector<double> interceptMs; // per stretch, at the first epoch's leading number (x = 0)

    // Of an epoch's point, in its stretch.
    double residualMs(const OffsetSeries::Point& point, std::size_t stretch) const
    {
        return point.y - (interceptMs[stretch] + slope * point.x);
    }
};

// The Theil-Sen slope (theil_sen.h) through the epochs `use` holds, pairs
// within a stretch only, and each stretch's intercept the median of what
// the slope leaves there. A stretch with none
// of those epochs keeps the intercept `fit` had. False, with `fit` as it
// was, when no two of those epochs in a stretch have different leading
// numbers.
bool fitLine(const OffsetSeries& series, const Stretches& stretches, const std::vector<bool>& use, LineFit& fit);

// The line through every epoch, with a stretch between each two steps.
struct StepwiseFit {
    bool valid = false; // false: fewer than 3 epochs, or none with different leading numbers
    Stretches stretches;
    LineFit line;
};

// `candidates`: findSteps's. A step whose stretches' lines end up
// kMinimumStepMs or less apart is none (a latency that flips for a while
// can look like one): it goes, and the line is fitted again without it.
StepwiseFit fitThroughSteps(const OffsetSeries& series, std::vector<std::size_t> candidates);
