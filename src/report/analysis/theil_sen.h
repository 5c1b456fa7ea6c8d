#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The Theil-Sen slope (H. Theil, 1950; P. K. Sen, 1968): the median of the
// slopes (y[j]-y[i])/(x[j]-x[i]) of all pairs with x[i] < x[j] in the same
// segment. Points are given by segment, each segment sorted by x (ties by
// y). For an even count of pairs the lower of the two middle slopes.
//
// theilSenSlopeFast (theil_sen_fast.cpp) accepts any such points and
// guarantees the reference's slope to a relative 1e-12 or an absolute
// `resolution`, whichever is coarser, and the same pair count and
// validity. How it gets there is its own file's business, so that another
// way to the median changes that file alone.
// theilSenSlopeReference (theil_sen_reference.cpp): every pair, sorted;
// O(n^2) memory: the definition the fast one is tested against, and its
// answer where there are few pairs.
struct SegmentedPoints {
    std::vector<double> x;
    std::vector<double> y;
    std::vector<std::size_t> segmentStart; // ascending, first 0; a segment runs to the next start

    std::size_t segmentEnd(std::size_t segment) const
    {
        return segment + 1 < segmentStart.size() ? segmentStart[segment + 1] : x.size();
    }
};

struct TheilSen {
    bool valid = false; // false: no pair with different x
    double slope = 0.0;
    std::uint64_t pairs = 0;
};

TheilSen theilSenSlopeFast(const SegmentedPoints& points, double resolution);
TheilSen theilSenSlopeReference(const SegmentedPoints& points);
