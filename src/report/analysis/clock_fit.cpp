#include "report/analysis/clock_fit.h"

#include "report/analysis/quantiles.h"
#include "report/analysis/steps.h"
#include "report/analysis/theil_sen.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// 1e-3 ppm, in ms per s: far below what any log can tell.
constexpr double kSlopeResolution = 1e-6;

// The epochs `use` holds, by stretch, each stretch sorted by x (ties by y)
// as the Theil-Sen slope takes them.
SegmentedPoints pointsInUse(const OffsetSeries& series, const Stretches& stretches, const std::vector<bool>& use)
{
    const std::vector<double>& x = series.x;
    const std::vector<double>& y = series.y;
    SegmentedPoints points;
    std::vector<std::size_t> order;
    for (std::size_t s = 0; s + 1 < stretches.bounds.size(); ++s) {
        order.clear();
        for (std::size_t i = stretches.bounds[s]; i < stretches.bounds[s + 1]; ++i) {
            if (use[i]) {
                order.push_back(i);
            }
        }
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return x[a] < x[b] || (x[a] == x[b] && y[a] < y[b]); });
        points.segmentStart.push_back(points.x.size());
        for (const std::size_t i : order) {
            points.x.push_back(x[i]);
            points.y.push_back(y[i]);
        }
    }
    return points;
}

} // namespace

Stretches stretchesBetween(const std::vector<std::size_t>& stepAt, std::size_t epochs)
{
    Stretches stretches;
    stretches.stepAt = stepAt;
    stretches.bounds.assign(1, 0);
    stretches.bounds.insert(stretches.bounds.end(), stepAt.begin(), stepAt.end());
    stretches.bounds.push_back(epochs);
    stretches.of.assign(epochs, 0);
    for (std::size_t s = 0; s + 1 < stretches.bounds.size(); ++s) {
        std::fill(stretches.of.begin() + static_cast<std::ptrdiff_t>(stretches.bounds[s]),
                  stretches.of.begin() + static_cast<std::ptrdiff_t>(stretches.bounds[s + 1]), s);
    }
    return stretches;
}

bool fitLine(const OffsetSeries& series, const Stretches& stretches, const std::vector<bool>& use, LineFit& fit)
{
    const TheilSen theilSen = theilSenSlopeFast(pointsInUse(series, stretches, use), kSlopeResolution);
    if (!theilSen.valid) {
        return false;
    }
    const std::vector<double>& x = series.x;
    const std::vector<double>& y = series.y;
    const std::size_t segments = stretches.bounds.size() - 1;
    fit.slope = theilSen.slope;
    fit.interceptMs.resize(segments, 0.0);
    std::vector<double> values;
    for (std::size_t s = 0; s < segments; ++s) {
        values.clear();
        for (std::size_t i = stretches.bounds[s]; i < stretches.bounds[s + 1]; ++i) {
            if (use[i]) {
                values.push_back(y[i] - fit.slope * x[i]);
            }
        }
        if (!values.empty()) {
            fit.interceptMs[s] = quantile(values, 0.5);
        }
    }
    fit.residualMs.resize(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        fit.residualMs[i] = y[i] - (fit.interceptMs[stretches.of[i]] + fit.slope * x[i]);
    }
    return true;
}

StepwiseFit fitThroughSteps(const OffsetSeries& series, std::vector<std::size_t> candidates)
{
    StepwiseFit fit;
    const std::size_t n = series.x.size();
    if (n < 3) {
        return fit;
    }
    const std::vector<bool> all(n, true);
    std::vector<std::size_t> stepAt = std::move(candidates);
    for (;;) {
        fit.stretches = stretchesBetween(stepAt, n);
        fit.line = LineFit{};
        if (!fitLine(series, fit.stretches, all, fit.line)) {
            return fit;
        }
        std::vector<std::size_t> real;
        for (std::size_t s = 0; s < stepAt.size(); ++s) {
            if (std::fabs(fit.line.interceptMs[s + 1] - fit.line.interceptMs[s]) > kMinimumStepMs) {
                real.push_back(stepAt[s]);
            }
        }
        if (real.size() == stepAt.size()) {
            break;
        }
        stepAt = std::move(real);
    }
    fit.valid = true;
    return fit;
}
