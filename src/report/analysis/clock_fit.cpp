#include "report/analysis/clock_fit.h"

#include "report/analysis/quantiles.h"
#include "report/analysis/steps.h"
#include "report/analysis/theil_sen.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace {

// 1e-3 ppm, in ms per s: far below what any log can tell.
constexpr double kSlopeResolution = 1e-6;

void findGaps(const std::vector<Epoch>& epochs, ClockFit& fit)
{
    // Between neighbours kept in the fit; epochs set aside are not missing.
    std::size_t previous = epochs.size();
    std::int64_t asideBetween = 0;
    for (std::size_t i = 0; i < epochs.size(); ++i) {
        if (!fit.kept[i]) {
            ++asideBetween;
            continue;
        }
        if (previous < epochs.size()) {
            const std::int64_t reported = epochs[i].second - epochs[previous].second;
            // A receiver that skips a second reports it without the PC time
            // passing: the PC clock says how many seconds really went by.
            const double elapsed = std::round((epochs[i].leading - epochs[previous].leading) -
                                              fit.slope / 1000.0 * (epochs[i].leading - epochs[previous].leading));
            const std::int64_t passed = elapsed < static_cast<double>(reported) ? static_cast<std::int64_t>(std::max(elapsed, 1.0)) : reported;
            // Epochs due at the receiver's cadence; one that drifts off the
            // cadence by a second or so is not a gap.
            const std::int64_t cadence = fit.epochIntervalS;
            const std::int64_t missing = passed / cadence - 1 - asideBetween;
            if (missing > 0) {
                fit.gaps.push_back(Gap{epochs[previous].leading + static_cast<double>(cadence), missing});
            }
        }
        previous = i;
        asideBetween = 0;
    }
}

} // namespace

std::int64_t epochInterval(const std::vector<Epoch>& epochs)
{
    // Longer intervals than this are gaps whatever the cadence.
    constexpr std::int64_t kLongest = 3600;
    std::vector<std::uint64_t> count(kLongest + 1, 0);
    for (std::size_t i = 1; i < epochs.size(); ++i) {
        const std::int64_t interval = epochs[i].second - epochs[i - 1].second;
        if (interval >= 1 && interval <= kLongest) {
            ++count[static_cast<std::size_t>(interval)];
        }
    }
    std::int64_t usual = 1;
    for (std::int64_t interval = 2; interval <= kLongest; ++interval) {
        if (count[static_cast<std::size_t>(interval)] > count[static_cast<std::size_t>(usual)]) {
            usual = interval;
        }
    }
    return usual;
}

ClockFit fitClock(const std::vector<Epoch>& epochs, double firstTimedPc)
{
    ClockFit fit;
    const std::size_t n = epochs.size();
    fit.rows = n;
    fit.epochIntervalS = epochInterval(epochs);
    if (n < 3) {
        return fit;
    }
    const double base = epochs.front().leading;
    std::vector<double> x(n);
    std::vector<double> y(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = epochs[i].leading - base;
        y[i] = epochs[i].offsetMs;
    }
    std::vector<std::size_t> stepAt = findSteps(x, y);
    std::vector<std::size_t> bounds;
    std::size_t segments = 0;
    // The slope and each stretch's intercept (the median of what the slope
    // leaves there) through the epochs `use` holds.
    const auto fitLine = [&](const std::vector<bool>& use) {
        SegmentedPoints points;
        std::vector<std::size_t> order;
        for (std::size_t s = 0; s < segments; ++s) {
            order.clear();
            for (std::size_t i = bounds[s]; i < bounds[s + 1]; ++i) {
                if (use[i]) {
                    order.push_back(i);
                }
            }
            std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                return x[a] < x[b] || (x[a] == x[b] && y[a] < y[b]);
            });
            points.segmentStart.push_back(points.x.size());
            for (const std::size_t i : order) {
                points.x.push_back(x[i]);
                points.y.push_back(y[i]);
            }
        }
        const TheilSen theilSen = theilSenSlopeFast(points, kSlopeResolution);
        if (!theilSen.valid) {
            return false;
        }
        fit.slope = theilSen.slope;
        fit.interceptMs.resize(segments, 0.0);
        std::vector<double> values;
        for (std::size_t s = 0; s < segments; ++s) {
            values.clear();
            for (std::size_t i = bounds[s]; i < bounds[s + 1]; ++i) {
                if (use[i]) {
                    values.push_back(y[i] - fit.slope * x[i]);
                }
            }
            // A stretch whose every epoch is set aside keeps the intercept
            // of the fit through all.
            if (!values.empty()) {
                fit.interceptMs[s] = quantile(values, 0.5);
            }
        }
        fit.residualMs.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            fit.residualMs[i] = y[i] - (fit.interceptMs[fit.segmentOf[i]] + fit.slope * x[i]);
        }
        return true;
    };
    // A step whose stretches' lines end up less than kMinimumStepMs apart
    // is none (a latency that flips for a while can look like one): it goes,
    // and the line is fitted again without it.
    for (;;) {
        fit.segmentOf.assign(n, 0);
        bounds.assign(1, 0);
        bounds.insert(bounds.end(), stepAt.begin(), stepAt.end());
        bounds.push_back(n);
        segments = bounds.size() - 1;
        for (std::size_t s = 0; s < segments; ++s) {
            std::fill(fit.segmentOf.begin() + static_cast<std::ptrdiff_t>(bounds[s]),
                      fit.segmentOf.begin() + static_cast<std::ptrdiff_t>(bounds[s + 1]), s);
        }
        fit.interceptMs.clear();
        if (!fitLine(std::vector<bool>(n, true))) {
            return fit;
        }
        std::vector<std::size_t> real;
        for (std::size_t s = 0; s < stepAt.size(); ++s) {
            if (std::fabs(fit.interceptMs[s + 1] - fit.interceptMs[s]) > kMinimumStepMs) {
                real.push_back(stepAt[s]);
            }
        }
        if (real.size() == stepAt.size()) {
            break;
        }
        stepAt = std::move(real);
    }
    std::vector<double> values = fit.residualMs;
    const Quartiles all = quartiles(values);
    const double fence = kFence * std::max(all.upper - all.lower, kResolutionMs);
    fit.kept.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        fit.kept[i] = std::fabs(fit.residualMs[i] - all.median) <= fence;
        fit.setAside += fit.kept[i] ? 0 : 1;
    }
    // What is set aside takes no part in the figures: the line is fitted
    // again through the epochs kept (once; the set aside stay so).
    if (fit.setAside > 0) {
        const std::vector<double> firstIntercepts = fit.interceptMs;
        const double firstSlope = fit.slope;
        if (!fitLine(fit.kept)) {
            fit.slope = firstSlope;
            fit.interceptMs = firstIntercepts;
            for (std::size_t i = 0; i < n; ++i) {
                fit.residualMs[i] = y[i] - (fit.interceptMs[fit.segmentOf[i]] + fit.slope * x[i]);
            }
        }
    }
    values.clear();
    for (std::size_t i = 0; i < n; ++i) {
        if (fit.kept[i]) {
            values.push_back(fit.residualMs[i]);
        }
    }
    const Quartiles kept = quartiles(values);
    fit.spreadMs = kept.upper - kept.lower;
    fit.fenceCentreMs = all.median;
    fit.fenceMs = fence;
    fit.keptLowerMs = kept.lower;
    fit.keptUpperMs = kept.upper;

    fit.driftPpm = 1000.0 * fit.slope;

    // The standard error of a straight line's slope, sigma / (sd(x) sqrt(n)),
    // with sigma from the interquartile range of a normal distribution:
    // Theil-Sen comes close to it, and it tells a short log's drift from noise.
    double sumX = 0.0;
    double sumXX = 0.0;
    double keptCount = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        if (fit.kept[i]) {
            sumX += x[i];
            sumXX += x[i] * x[i];
            keptCount += 1.0;
        }
    }
    const double varianceX = keptCount > 0.0 ? std::max(0.0, sumXX / keptCount - (sumX / keptCount) * (sumX / keptCount)) : 0.0;
    if (varianceX > 0.0) {
        fit.driftUncertaintyPpm = 1000.0 * (fit.spreadMs / 1.349) / std::sqrt(varianceX * keptCount);
    }

    // The offset is the line's value at the log's first timed line, in the
    // stretch of the first epoch kept.
    std::size_t origin = 0;
    while (origin < n && !fit.kept[origin]) {
        ++origin;
    }
    origin = origin < n ? origin : 0;
    fit.originPc = std::isfinite(firstTimedPc) ? firstTimedPc : epochs.front().leading;
    // Intercepts from here on are at originPc.
    std::transform(fit.interceptMs.begin(), fit.interceptMs.end(), fit.interceptMs.begin(),
                   [&](double intercept) { return intercept + fit.slope * (fit.originPc - base); });
    fit.offsetSegment = fit.segmentOf[origin];
    fit.offsetMs = fit.interceptMs[fit.offsetSegment];

    for (std::size_t s = 0; s < stepAt.size(); ++s) {
        const std::size_t at = stepAt[s];
        Step step{at, epochs[at].leading, fit.interceptMs[s + 1] - fit.interceptMs[s], false, 0};
        const double seconds = std::round(step.sizeMs / 1000.0);
        if (seconds != 0.0 && std::fabs(step.sizeMs - 1000.0 * seconds) <= 5.0 + fit.spreadMs) {
            step.wholeSeconds = true;
            step.seconds = static_cast<long long>(seconds);
        }
        fit.steps.push_back(step);
    }
    findGaps(epochs, fit);
    fit.valid = true;
    return fit;
}
