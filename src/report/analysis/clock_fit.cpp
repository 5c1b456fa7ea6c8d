/*
 * Fits one slope through the epochs' offsets, with one intercept for each stretch between steps.
 * fitThroughSteps starts from the candidate steps, has fitLine fit all epochs, drops the steps
 * whose two intercepts lie too close, and repeats until none is dropped. fitLine gathers the
 * epochs in use into sorted segments, takes the Theil-Sen slope within them, and then the median
 * of what the slope leaves in each. Segment s of the points is stretch s throughout, so that
 * intercepts can be matched to stretches by number.
 */
#include "report/analysis/clock_fit.h"

#include "report/analysis/quantiles.h"
#include "report/analysis/steps.h"
#include "report/analysis/theil_sen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>

namespace {

// 1e-3 ppm, in ms per s: far below what any log can tell.
constexpr double kSlopeResolution = 1e-6;

// By x, ties by y, as the Theil-Sen slope takes them.
bool inOrder(double xa, double ya, double xb, double yb)
{
    return xa < xb || (xa == xb && ya < yb);
}

// Points [begin, end) in that order; mostly they are already.
void sortSegment(SegmentedPoints& points, std::size_t begin, std::size_t end)
{
    std::vector<double>& x = points.x;
    std::vector<double>& y = points.y;
    bool sorted = true;
    for (std::size_t i = begin + 1; i < end && sorted; ++i) {
        // Looks for a strict inversion, so equal neighbours do not force a sort.
        sorted = !inOrder(x[i], y[i], x[i - 1], y[i - 1]);
    }
    if (sorted) {
        return;
    }
    // Sorts indices, since x and y lie in separate vectors and must move together. They count from
    // the start of all points, not of the segment, so the comparison can read x and y directly.
    std::vector<std::uint32_t> order(end - begin);
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<std::uint32_t>(begin + i);
    }
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return inOrder(x[a], y[a], x[b], y[b]); });
    // The sorted values need vectors of their own: written straight into x and y, they would
    // overwrite points that later indices still refer to.
    std::vector<double> sortedX(order.size());
    std::vector<double> sortedY(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        sortedX[i] = x[order[i]];
        sortedY[i] = y[order[i]];
    }
    std::copy(sortedX.begin(), sortedX.end(), x.begin() + static_cast<std::ptrdiff_t>(begin));
    std::copy(sortedY.begin(), sortedY.end(), y.begin() + static_cast<std::ptrdiff_t>(begin));
}

// The epochs `use` holds, by stretch, each stretch sorted.
SegmentedPoints pointsInUse(const OffsetSeries& series, const Stretches& stretches, const std::vector<bool>& use)
{
    SegmentedPoints points;
    const auto inUse = static_cast<std::size_t>(std::count(use.begin(), use.end(), true));
    points.x.reserve(inUse);
    points.y.reserve(inUse);
    for (std::size_t s = 0; s < stretches.count(); ++s) {
        // An empty stretch gets a segment too, or the segments after it would no longer carry
        // their stretches' numbers.
        points.segmentStart.push_back(points.x.size());
        for (std::size_t i = stretches.bounds[s]; i < stretches.bounds[s + 1]; ++i) {
            if (use[i]) {
                const OffsetSeries::Point p = series.point(i);
                points.x.push_back(p.x);
                points.y.push_back(p.y);
            }
        }
        sortSegment(points, points.segmentStart.back(), points.x.size());
    }
    return points;
}

} // namespace

std::size_t Stretches::of(std::size_t epoch) const
{
    // bounds[s] <= epoch < bounds[s + 1]; an empty stretch holds none.
    const auto after = std::upper_bound(bounds.begin() + 1, bounds.end() - 1, epoch);
    // With bounds 0, 5, 9, 20 the search covers 5 and 9 only: epoch 4 gives stretch 0, epoch 5
    // gives 1 because upper_bound passes an equal bound, and epoch 12 gives 2.
    return static_cast<std::size_t>(after - (bounds.begin() + 1));
}

// The steps must ascend and lie within the epochs, as they become bounds unchecked: steps 5 and 9
// in 20 epochs give 0, 5, 9, 20. Without steps there is one stretch over everything.
Stretches stretchesBetween(const std::vector<std::size_t>& stepAt, std::size_t epochs)
{
    Stretches stretches;
    stretches.stepAt = stepAt;
    stretches.bounds.assign(1, 0);
    stretches.bounds.insert(stretches.bounds.end(), stepAt.begin(), stepAt.end());
    stretches.bounds.push_back(epochs);
    return stretches;
}

bool fitLine(const OffsetSeries& series, const Stretches& stretches, const std::vector<bool>& use, LineFit& fit)
{
    SegmentedPoints points = pointsInUse(series, stretches, use);
    const TheilSen theilSen = theilSenSlopeFast(points, kSlopeResolution);
    if (!theilSen.valid) {
        return false;
    }
    const std::size_t segments = stretches.count();
    fit.slope = theilSen.slope;
    // Fills new entries only, so a stretch without points keeps an intercept it already had, or
    // gets 0 in a fresh LineFit.
    fit.interceptMs.resize(segments, 0.0);
    // The points in use of each stretch are its segment: what the slope
    // leaves of them, in place of their x.
    std::vector<double>& values = points.x;
    for (std::size_t s = 0; s < segments; ++s) {
        const std::size_t begin = points.segmentStart[s];
        const std::size_t end = points.segmentEnd(s);
        for (std::size_t i = begin; i < end; ++i) {
            // values is points.x itself: each x is read once here and then replaced by its
            // residual, so the slope has to be taken before this loop.
            values[i] = points.y[i] - fit.slope * values[i];
        }
        if (end > begin) {
            // The median reorders the residuals and so parts them from their y, which this segment
            // no longer needs.
            fit.interceptMs[s] = quantile(std::span<double>(values).subspan(begin, end - begin), 0.5);
        }
    }
    return true;
}

StepwiseFit fitThroughSteps(const OffsetSeries& series, std::vector<std::size_t> candidates)
{
    StepwiseFit fit;
    const std::size_t n = series.size();
    if (n < 3) {
        return fit;
    }
    const std::vector<bool> all(n, true);
    std::vector<std::size_t> stepAt = std::move(candidates);
    for (;;) {
        fit.stretches = stretchesBetween(stepAt, n);
        // Starts afresh, as the intercepts of the round before belong to other stretches.
        fit.line = LineFit{};
        if (!fitLine(series, fit.stretches, all, fit.line)) {
            return fit;
        }
        std::vector<std::size_t> real;
        for (std::size_t s = 0; s < stepAt.size(); ++s) {
            // Step s lies between stretches s and s + 1. All steps are judged by the same fit, and
            // those that fail go together.
            if (std::fabs(fit.line.interceptMs[s + 1] - fit.line.interceptMs[s]) > kMinimumStepMs) {
                real.push_back(stepAt[s]);
            }
        }
        if (real.size() == stepAt.size()) {
            break;
        }
        // Dropping a step merges two stretches, which can change the slope and the intercepts, so
        // the remaining steps are judged anew. Each round has fewer steps than the last, so the
        // loop ends.
        stepAt = std::move(real);
    }
    fit.valid = true;
    return fit;
}
