#include "report/analysis/steps.h"

#include "report/analysis/quantiles.h"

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
    return (sorted[(kStepWindow - 1) / 2] + sorted[kStepWindow / 2]) / 2;
}

struct RangeSummary {
    double median;
    double iqr;
};

RangeSummary summarizeRange(const std::vector<double>& values, std::size_t begin, std::size_t end)
{
    std::vector<double> range(values.begin() + static_cast<std::ptrdiff_t>(begin),
                              values.begin() + static_cast<std::ptrdiff_t>(end));
    const Quartiles q = quartiles(range);
    return RangeSummary{q.median, q.upper - q.lower};
}

double provisionalSlope(const std::vector<double>& x, const std::vector<double>& y)
{
    const std::size_t n = x.size();
    const std::size_t lag = std::max<std::size_t>(1, std::min(kStepWindow * 4, n / 4));
    std::vector<double> slopes;
    for (std::size_t i = 0; i + lag < n; ++i) {
        const double dx = x[i + lag] - x[i];
        if (dx > 0) {
            slopes.push_back((y[i + lag] - y[i]) / dx);
        }
    }
    const double slope = quantile(slopes, 0.5);
    return std::isfinite(slope) ? slope : 0.0;
}

// The offsets less the provisional drift: a step shows as a change of level.
std::vector<double> offsetLevels(const std::vector<double>& x, const std::vector<double>& y)
{
    const double slope = provisionalSlope(x, y);
    std::vector<double> level(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        level[i] = y[i] - slope * x[i];
    }
    return level;
}

// kStepFactor times the jitter's interquartile range, at least kMinimumStepMs.
double stepThreshold(const std::vector<double>& level)
{
    std::vector<double> jumps;
    for (std::size_t i = 1; i < level.size(); ++i) {
        jumps.push_back(level[i] - level[i - 1]);
    }
    const Quartiles q = quartiles(jumps);
    // Differences of neighbours carry the jitter twice.
    const double jitter = (q.upper - q.lower) / std::sqrt(2.0);
    return std::max(kStepFactor * jitter, kMinimumStepMs);
}

struct Candidate {
    std::size_t split;
    bool up;
};

// The plateaus of `shift` beyond the threshold, each at the split between
// the levels before and after it that leaves the least absolute deviation.
std::vector<Candidate> plateauCandidates(const std::vector<double>& level, const std::vector<double>& median,
                                         const std::vector<double>& shift, double threshold)
{
    const std::size_t n = level.size();
    const std::size_t w = kStepWindow;
    std::vector<Candidate> candidates;
    for (std::size_t i = w; i + w <= n;) {
        if (std::fabs(shift[i]) <= threshold) {
            ++i;
            continue;
        }
        const bool up = shift[i] > 0;
        std::size_t last = i;
        while (last + 1 + w <= n && std::fabs(shift[last + 1]) > threshold && (shift[last + 1] > 0) == up) {
            ++last;
        }
        const double before = median[i - w];
        const double after = median[last];
        std::size_t best = i;
        double cost = 0.0;
        double bestCost = 0.0;
        for (std::size_t k = i; k < last; ++k) {
            cost += std::fabs(level[k] - before) - std::fabs(level[k] - after);
            if (cost < bestCost) {
                bestCost = cost;
                best = k + 1;
            }
        }
        candidates.push_back(Candidate{best, up});
        i = last + 1;
    }
    return candidates;
}

// Lasting and sudden: the medians of the epochs either side of the split,
// up to the next candidate but at least kLastingWindow / 2 and at most
// kLastingWindow, differ by more than the threshold (a burst of late lines
// does not move them), and most of that change lies within kStepWindow
// epochs of it (a slew spreads it out).
bool isStep(const std::vector<double>& level, const std::vector<double>& shift,
            const std::vector<Candidate>& candidates, std::size_t c, double threshold)
{
    const std::size_t n = level.size();
    const std::size_t best = candidates[c].split;
    const bool up = candidates[c].up;
    std::size_t reach = kLastingWindow;
    if (c > 0) {
        reach = std::min(reach, best - candidates[c - 1].split);
    }
    if (c + 1 < candidates.size()) {
        reach = std::min(reach, candidates[c + 1].split - best);
    }
    reach = std::min({std::max(reach, kLastingWindow / 2), best, n - best});
    // And far above the scatter on either side: a latency that flips
    // between two values for a while scatters as widely as it moves.
    const RangeSummary sideBefore = summarizeRange(level, best - reach, best);
    const RangeSummary sideAfter = summarizeRange(level, best, best + reach);
    const double lasting = sideAfter.median - sideBefore.median;
    const double sudden = shift[best];
    return std::fabs(lasting) > threshold && (lasting > 0) == up && (sudden > 0) == up &&
           std::fabs(sudden) >= kSuddenShare * std::fabs(lasting) &&
           std::fabs(lasting) > kScatterFactor * std::max(sideBefore.iqr, sideAfter.iqr);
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
    const std::vector<double> level = offsetLevels(x, y);
    const double threshold = stepThreshold(level);
    // shift[i]: median of the w epochs from i on minus that of the w before.
    std::vector<double> median(n - w + 1);
    for (std::size_t i = 0; i + w <= n; ++i) {
        median[i] = windowMedian(level, i);
    }
    std::vector<double> shift(n, 0.0);
    for (std::size_t i = w; i + w <= n; ++i) {
        shift[i] = median[i] - median[i - w];
    }
    const std::vector<Candidate> candidates = plateauCandidates(level, median, shift, threshold);
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        if (isStep(level, shift, candidates, c, threshold)) {
            steps.push_back(candidates[c].split);
        }
    }
    return steps;
}
