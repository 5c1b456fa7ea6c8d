#pragma once

#include <cstddef>
#include <span>
#include <vector>

// The q-quantile of `values` (reordered), by linear interpolation between
// the order statistics (the usual "type 7" rule). NaN when empty.
double quantile(std::span<double> values, double q);

// Several quantiles of the same values (reordered) at once: `at[i]` gets
// the `q[i]`-quantile. q ascending, each in [0, 1].
//
// quantilesFast: each selection runs on what the one before left above its
// order statistic, so that five quantiles take about the time of two.
// quantilesReference: sorts the values once and reads them off.
// Guarantee: the same bits, as both give the same order statistics and
// the same interpolation between them.
void quantilesFast(std::span<double> values, std::span<const double> q, std::span<double> at);
void quantilesReference(std::span<double> values, std::span<const double> q, std::span<double> at);

struct Quartiles {
    double lower;
    double median;
    double upper;
};
Quartiles quartiles(std::span<double> values);
