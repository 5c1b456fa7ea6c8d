/*
 * Finds where the offsets jump and stay there. The drift is taken out first, so that a steady
 * slope does not pass for a shift; the levels left give both the jitter and the running medians.
 * Each run of shifts past the threshold with one sign yields one index, and the scan resumes after
 * that run, so the indexes come out strictly rising.
 */
#include "report/steps.h"

#include "report/quantiles.h"

#include <algorithm>
#include <cmath>

namespace {

// The median of kStepWindow values, by insertion sort: this runs once an
// epoch.
double windowMedian(const std::vector<double>& values, std::size_t begin)
{
    double sorted[kStepWindow] = {};
    for (std::size_t i = 0; i < kStepWindow; ++i) {
        const double v = values[begin + i];
        std::size_t j = i;
        for (; j > 0 && sorted[j - 1] > v; --j) {
            sorted[j] = sorted[j - 1];
        }
        sorted[j] = v;
    }
    // With 8 values this averages sorted[3] and sorted[4]; an odd window would take its middle
    // value twice.
    return (sorted[(kStepWindow - 1) / 2] + sorted[kStepWindow / 2]) / 2;
}

double provisionalSlope(const std::vector<double>& x, const std::vector<double>& y)
{
    const std::size_t n = x.size();
    // 17 epochs, the fewest findSteps lets through, give a lag of 4; from 128 on it is 32.
    const std::size_t lag = std::max<std::size_t>(1, std::min(kStepWindow * 4, n / 4));
    std::vector<double> slopes;
    for (std::size_t i = 0; i + lag < n; ++i) {
        const double dx = x[i + lag] - x[i];
        // Skips pairs whose x stands still or runs back, so dx never divides as zero.
        if (dx > 0) {
            slopes.push_back((y[i + lag] - y[i]) / dx);
        }
    }
    const double slope = quantile(slopes, 0.5);
    return std::isfinite(slope) ? slope : 0.0;
}

} // namespace

std::vector<std::size_t> findSteps(const std::vector<double>& x, const std::vector<double>& y)
{
    std::vector<std::size_t> steps;
    const std::size_t n = x.size();
    const std::size_t w = kStepWindow;
    if (n < 2 * w + 1) {
        return steps;
    }
    const double slope = provisionalSlope(x, y);
    std::vector<double> level(n);
    for (std::size_t i = 0; i < n; ++i) {
        level[i] = y[i] - slope * x[i];
    }
    std::vector<double> jumps;
    for (std::size_t i = 1; i < n; ++i) {
        jumps.push_back(level[i] - level[i - 1]);
    }
    const Quartiles q = quartiles(jumps);
    // Differences of neighbours carry the jitter twice.
    const double jitter = (q.upper - q.lower) / std::sqrt(2.0);
    // Quartiles of -0.5 and 0.5 ms give a jitter of 0.71 and a threshold of 7.1 ms; below a jitter
    // of 0.4 the minimum holds.
    const double threshold = std::max(10.0 * jitter, kMinimumStepMs);

    // shift[i]: median of the w epochs from i on minus that of the w before.
    std::vector<double> median(n - w + 1);
    for (std::size_t i = 0; i + w <= n; ++i) {
        median[i] = windowMedian(level, i);
    }
    // Indexes without a full window on both sides keep 0 and are not scanned.
    std::vector<double> shift(n, 0.0);
    for (std::size_t i = w; i + w <= n; ++i) {
        shift[i] = median[i] - median[i - w];
    }
    for (std::size_t i = w; i + w <= n;) {
        if (std::fabs(shift[i]) <= threshold) {
            ++i;
            continue;
        }
        const bool up = shift[i] > 0;
        std::size_t last = i;
        // A change of sign ends the run, so a jump up and one straight back down count as two
        // steps.
        while (last + 1 + w <= n && std::fabs(shift[last + 1]) > threshold && (shift[last + 1] > 0) == up) {
            ++last;
        }
        // The split between the levels before and after the plateau that
        // leaves the least absolute deviation.
        const double before = median[i - w];
        const double after = median[last];
        std::size_t best = i;
        double cost = 0.0;
        double bestCost = 0.0;
        for (std::size_t k = i; k < last; ++k) {
            // The change in total deviation when the split moves from i to k + 1. With before 0
            // and after 10, a level of 1 adds 1 - 9 = -8 and draws the split past it; a level of 9
            // adds 8.
            cost += std::fabs(level[k] - before) - std::fabs(level[k] - after);
            if (cost < bestCost) {
                bestCost = cost;
                best = k + 1;
            }
        }
        steps.push_back(best);
        i = last + 1;
    }
    return steps;
}
