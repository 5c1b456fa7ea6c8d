#include "report/analysis/steps.h"

#include "report/analysis/quantiles.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The offsets less the provisional drift: a step shows as a change of
// level. Made from the series when asked for.
class Levels {
public:
    Levels(const OffsetSeries& series, double slope) : series_(series), slope_(slope) {}
    std::size_t size() const { return series_.size(); }
    double operator[](std::size_t i) const
    {
        const OffsetSeries::Point p = series_.point(i);
        return p.y - slope_ * p.x;
    }

private:
    const OffsetSeries& series_;
    double slope_;
};

// The median of kStepWindow values: this runs once an epoch, so by a
// sorting network (Batcher's odd-even merge for eight), without a branch.
double medianOfWindow(std::array<double, kStepWindow> v)
{
    static_assert(kStepWindow == 8);
    static constexpr std::array<std::array<int, 2>, 19> kNetwork = {{{0, 1},
                                                                     {2, 3},
                                                                     {4, 5},
                                                                     {6, 7},
                                                                     {0, 2},
                                                                     {1, 3},
                                                                     {4, 6},
                                                                     {5, 7},
                                                                     {1, 2},
                                                                     {5, 6},
                                                                     {0, 4},
                                                                     {1, 5},
                                                                     {2, 6},
                                                                     {3, 7},
                                                                     {2, 4},
                                                                     {3, 5},
                                                                     {1, 2},
                                                                     {3, 4},
                                                                     {5, 6}}};
    for (const auto& [a, b] : kNetwork) {
        const double low = std::min(v[static_cast<std::size_t>(a)], v[static_cast<std::size_t>(b)]);
        const double high = std::max(v[static_cast<std::size_t>(a)], v[static_cast<std::size_t>(b)]);
        v[static_cast<std::size_t>(a)] = low;
        v[static_cast<std::size_t>(b)] = high;
    }
    return (v[(kStepWindow - 1) / 2] + v[kStepWindow / 2]) / 2;
}

double windowMedian(const Levels& level, std::size_t begin)
{
    std::array<double, kStepWindow> values{};
    for (std::size_t i = 0; i < kStepWindow; ++i) {
        values[i] = level[begin + i];
    }
    return medianOfWindow(values);
}

// shift(i): the median of the kStepWindow levels from i on less that of
// the kStepWindow before, for i = kStepWindow, kStepWindow + 1 ... in
// turn, each level read once. The medians of the last kStepWindow + 1
// windows are at hand.
class ShiftScan {
public:
    explicit ShiftScan(const Levels& level) : level_(level)
    {
        for (std::size_t i = 0; i + 1 < kStepWindow && i < level.size(); ++i) {
            levels_[i] = level[i];
        }
    }
    // The next i; they come in order.
    double shift(std::size_t i)
    {
        while (next_ <= i) {
            advance();
        }
        return median(i) - median(i - kStepWindow);
    }
    // Of the window from `begin`, one of the last kStepWindow + 1 scanned.
    double median(std::size_t begin) const { return medians_[begin % kRing]; }

private:
    static constexpr std::size_t kRing = 2 * kStepWindow;

    void advance()
    {
        // The window [next_, next_ + kStepWindow): its last level is new.
        levels_[(next_ + kStepWindow - 1) % kRing] = level_[next_ + kStepWindow - 1];
        std::array<double, kStepWindow> window{};
        for (std::size_t k = 0; k < kStepWindow; ++k) {
            window[k] = levels_[(next_ + k) % kRing];
        }
        medians_[next_ % kRing] = medianOfWindow(window);
        ++next_;
    }

    const Levels& level_;
    std::array<double, kRing> levels_{};
    std::array<double, kRing> medians_{};
    std::size_t next_ = 0; // the first window whose median is not made yet
};

struct RangeSummary {
    double median;
    double iqr;
};

RangeSummary summarizeRange(const Levels& level, std::size_t begin, std::size_t end)
{
    std::vector<double> range(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
        range[i - begin] = level[i];
    }
    const Quartiles q = quartiles(range);
    return RangeSummary{q.median, q.upper - q.lower};
}

double provisionalSlope(const OffsetSeries& series)
{
    const std::size_t n = series.size();
    const std::size_t lag = std::max<std::size_t>(1, std::min(kStepWindow * 4, n / 4));
    std::vector<double> slopes;
    slopes.reserve(n > lag ? n - lag : 0);
    // The last lag + 1 points, so that each is read once.
    std::array<OffsetSeries::Point, kStepWindow * 4 + 1> recent{};
    for (std::size_t j = 0; j < n; ++j) {
        const OffsetSeries::Point to = series.point(j);
        recent[j % recent.size()] = to;
        if (j >= lag) {
            const OffsetSeries::Point from = recent[(j - lag) % recent.size()];
            const double dx = to.x - from.x;
            if (dx > 0) {
                slopes.push_back((to.y - from.y) / dx);
            }
        }
    }
    const double slope = quantile(slopes, 0.5);
    return std::isfinite(slope) ? slope : 0.0;
}

// kStepFactor times the jitter's interquartile range, at least kMinimumStepMs.
double stepThreshold(const Levels& level)
{
    std::vector<double> jumps(level.size() - 1);
    double previous = level[0];
    for (std::size_t i = 1; i < level.size(); ++i) {
        const double current = level[i];
        jumps[i - 1] = current - previous;
        previous = current;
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

// The plateaus of the shift beyond the threshold, each at the split
// between the levels before and after it that leaves the least absolute
// deviation.
std::vector<Candidate> plateauCandidates(const Levels& level, double threshold)
{
    const std::size_t n = level.size();
    const std::size_t w = kStepWindow;
    ShiftScan scan(level);
    std::vector<Candidate> candidates;
    for (std::size_t i = w; i + w <= n;) {
        const double shift = scan.shift(i);
        if (std::fabs(shift) <= threshold) {
            ++i;
            continue;
        }
        const bool up = shift > 0;
        const double before = scan.median(i - w);
        std::size_t last = i;
        while (last + 1 + w <= n) {
            const double next = scan.shift(last + 1);
            if (!(std::fabs(next) > threshold && (next > 0) == up)) {
                break;
            }
            ++last;
        }
        const double after = scan.median(last);
        std::size_t best = i;
        double cost = 0.0;
        double bestCost = 0.0;
        for (std::size_t k = i; k < last; ++k) {
            const double value = level[k];
            cost += std::fabs(value - before) - std::fabs(value - after);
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
bool isStep(const Levels& level, const std::vector<Candidate>& candidates, std::size_t c, double threshold)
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
    const double sudden = windowMedian(level, best) - windowMedian(level, best - kStepWindow);
    return std::fabs(lasting) > threshold && (lasting > 0) == up && (sudden > 0) == up &&
           std::fabs(sudden) >= kSuddenShare * std::fabs(lasting) &&
           std::fabs(lasting) > kScatterFactor * std::max(sideBefore.iqr, sideAfter.iqr);
}

} // namespace

std::vector<std::size_t> findSteps(const OffsetSeries& series)
{
    std::vector<std::size_t> steps;
    const std::size_t n = series.size();
    if (n < 2 * kStepWindow + 1) {
        return steps;
    }
    const Levels level(series, provisionalSlope(series));
    const double threshold = stepThreshold(level);
    const std::vector<Candidate> candidates = plateauCandidates(level, threshold);
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        if (isStep(level, candidates, c, threshold)) {
            steps.push_back(candidates[c].split);
        }
    }
    return steps;
}
