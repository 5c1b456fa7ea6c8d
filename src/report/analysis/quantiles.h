#pragma once

#include <vector>

// The q-quantile of `values` (reordered), by linear interpolation between
// the order statistics (the usual "type 7" rule). NaN when empty.
double quantile(std::vector<double>& values, double q);

struct Quartiles {
    double lower;
    double median;
    double upper;
};
Quartiles quartiles(std::vector<double>& values);
