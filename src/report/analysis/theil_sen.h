#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The Theil-Sen slope (H. Theil, 1950; P. K. Sen, 1968): the median of the
// slopes (y[j]-y[i])/(x[j]-x[i]) of all pairs with x[i] < x[j] in the same
// segment. Points are given by segment, each segment sorted by x (ties by
// y). For an even count of pairs
// the lower of the two middle slopes. Exact to a relative 1e-12 or an
// absolute `resolution`, whichever is coarser.
//
// theilSenSlopeFast: O(n log n) a round. The count of pair slopes below a
// trial slope s is the count of inversions of y - s x in x order (merge
// sort); a sample of pairs brackets the median, bisection closes in.
// theilSenSlopeReference: every pair, sorted; O(n^2) memory: for tests, and
// the fast one's answer where there are at most 200,000 pairs.
struct SegmentedPoints {
    std::vector<double> x;
    std::vector<double> y;
    std::vector<std::size_t> segmentStart; // ascending, first 0; a segment runs to the next start
};

struct TheilSen {
    bool valid = false; // false: no pair with different x
    double slope = 0.0;
    std::uint64_t pairs = 0;
};

TheilSen theilSenSlopeFast(const SegmentedPoints& points, double resolution);
TheilSen theilSenSlopeReference(const SegmentedPoints& points);

// Pairs with x[i] < x[j] in a segment whose slope is below `slope`.
std::uint64_t countSlopesBelow(const SegmentedPoints& points, double slope, std::vector<double>& work);
