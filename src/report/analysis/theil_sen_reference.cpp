/*
 * Computes the Theil-Sen slope by brute force: it gathers the slopes of point pairs inside each
 * segment, never across two, and picks their median. Time and memory grow with the square of a
 * segment's length.
 */
#include "report/analysis/theil_sen.h"

#include <algorithm>

TheilSen theilSenSlopeReference(const SegmentedPoints& points)
{
    TheilSen result;
    std::vector<double> slopes;
    for (std::size_t s = 0; s < points.segmentStart.size(); ++s) {
        const std::size_t end = points.segmentEnd(s);
        for (std::size_t i = points.segmentStart[s]; i < end; ++i) {
            for (std::size_t j = i + 1; j < end; ++j) {
                // Pairs with equal x are passed over, which keeps the divisor above zero.
                if (points.x[i] < points.x[j]) {
                    slopes.push_back((points.y[j] - points.y[i]) / (points.x[j] - points.x[i]));
                }
            }
        }
    }
    result.pairs = slopes.size();
    if (slopes.empty()) {
        return result;
    }
    result.valid = true;
    // The lower median: 4 slopes give rank 1, the second smallest, so no two slopes are averaged.
    const std::size_t rank = (slopes.size() - 1) / 2;
    std::nth_element(slopes.begin(), slopes.begin() + static_cast<std::ptrdiff_t>(rank), slopes.end());
    result.slope = slopes[rank];
    return result;
}
