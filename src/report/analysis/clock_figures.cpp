#include "report/analysis/clock_figures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// What the epochs kept give, in one pass: the sums for the drift's
// standard error, the residuals' range and the gaps.
struct KeptEpochs {
    double sumX = 0.0;
    double sumXX = 0.0;
    double count = 0.0;
    double residualMinMs = std::numeric_limits<double>::infinity();
    double residualMaxMs = -std::numeric_limits<double>::infinity();
    std::vector<Gap> gaps;
};

// Gaps lie between neighbours kept in the fit; epochs set aside are not
// missing.
void addGap(const Epoch& previous, const Epoch& epoch, double slope, std::int64_t cadence, std::int64_t asideBetween,
            std::vector<Gap>& gaps)
{
    const std::int64_t reported = epoch.second - previous.second;
    // A receiver that skips a second reports it without the PC time
    // passing: the PC clock says how many seconds really went by.
    const double elapsed = std::round((epoch.leading - previous.leading) -
                                      slope / 1000.0 * (epoch.leading - previous.leading));
    const std::int64_t passed = elapsed < static_cast<double>(reported)
                                    ? static_cast<std::int64_t>(std::max(elapsed, 1.0))
                                    : reported;
    // Epochs due at the receiver's cadence; one that drifts off the
    // cadence by a second or so is not a gap.
    const std::int64_t missing = passed / cadence - 1 - asideBetween;
    if (missing > 0) {
        gaps.push_back(Gap{previous.leading + static_cast<double>(cadence), missing});
    }
}

KeptEpochs keptEpochs(const OffsetSeries& series, const Stretches& stretches, const SetAside& aside,
                      std::int64_t cadence)
{
    const EpochTable& epochs = series.epochs();
    KeptEpochs kept;
    bool any = false;
    Epoch previous{};
    std::int64_t asideBetween = 0;
    for (std::size_t s = 0; s < stretches.count(); ++s) {
        for (std::size_t i = stretches.bounds[s]; i < stretches.bounds[s + 1]; ++i) {
            if (!aside.kept[i]) {
                ++asideBetween;
                continue;
            }
            const Epoch epoch = epochs.epoch(i);
            const OffsetSeries::Point point{epoch.leading - series.base, epoch.offsetMs};
            kept.sumX += point.x;
            kept.sumXX += point.x * point.x;
            kept.count += 1.0;
            const double residual = aside.line.residualMs(point, s);
            kept.residualMinMs = std::min(kept.residualMinMs, residual);
            kept.residualMaxMs = std::max(kept.residualMaxMs, residual);
            if (any) {
                addGap(previous, epoch, aside.line.slope, cadence, asideBetween, kept.gaps);
            }
            previous = epoch;
            any = true;
            asideBetween = 0;
        }
    }
    return kept;
}

// The standard error of a straight line's slope, sigma / (sd(x) sqrt(n)),
// in ppm, with sigma from the interquartile range of a normal
// distribution: Theil-Sen comes close to it, and it tells a short log's
// drift from noise.
double driftUncertaintyPpm(const KeptEpochs& kept, double spreadMs)
{
    const double n = kept.count;
    const double varianceX = n > 0.0 ? std::max(0.0, kept.sumXX / n - (kept.sumX / n) * (kept.sumX / n)) : 0.0;
    return varianceX > 0.0 ? 1000.0 * (spreadMs / 1.349) / std::sqrt(varianceX * n) : 0.0;
}

// Each step's size is the difference of its stretches' intercepts.
std::vector<Step> stepSizes(const EpochTable& epochs, const std::vector<std::size_t>& stepAt,
                            const std::vector<double>& interceptMs, double spreadMs)
{
    std::vector<Step> steps;
    for (std::size_t s = 0; s < stepAt.size(); ++s) {
        const std::size_t at = stepAt[s];
        Step step{at, epochs.epoch(at).leading, interceptMs[s + 1] - interceptMs[s], false, 0};
        const double seconds = std::round(step.sizeMs / 1000.0);
        if (seconds != 0.0 && std::fabs(step.sizeMs - 1000.0 * seconds) <= 5.0 + spreadMs) {
            step.wholeSeconds = true;
            step.seconds = static_cast<long long>(seconds);
        }
        steps.push_back(step);
    }
    return steps;
}

} // namespace

FittedClock clockFigures(const OffsetSeries& series, const StepwiseFit& throughAll, const SetAside& aside,
                         double firstTimedPc, std::int64_t cadence)
{
    const EpochTable& epochs = series.epochs();
    FittedClock fitted;
    ClockSummary& clock = fitted.summary;
    clock.rows = epochs.size();
    clock.epochIntervalS = cadence;
    if (!throughAll.valid) {
        return fitted;
    }
    const LineFit& line = aside.line;
    const std::size_t n = epochs.size();
    clock.slope = line.slope;
    clock.setAside = aside.count;
    clock.spreadMs = aside.keptUpperMs - aside.keptLowerMs;
    clock.fenceCentreMs = aside.fenceCentreMs;
    clock.fenceMs = aside.fenceMs;
    clock.keptLowerMs = aside.keptLowerMs;
    clock.keptUpperMs = aside.keptUpperMs;
    clock.driftPpm = 1000.0 * clock.slope;
    const Stretches& stretches = throughAll.stretches;
    KeptEpochs kept = keptEpochs(series, stretches, aside, cadence);
    clock.driftUncertaintyPpm = driftUncertaintyPpm(kept, clock.spreadMs);
    clock.residualMinMs = kept.residualMinMs;
    clock.residualMaxMs = kept.residualMaxMs;

    // The offset is the line's value at the log's first timed line, in the
    // stretch of the first epoch kept.
    std::size_t origin = 0;
    while (origin < n && !aside.kept[origin]) {
        ++origin;
    }
    origin = origin < n ? origin : 0;
    clock.originPc = std::isfinite(firstTimedPc) ? firstTimedPc : epochs.epoch(0).leading;
    clock.interceptMs.resize(line.interceptMs.size());
    std::transform(line.interceptMs.begin(), line.interceptMs.end(), clock.interceptMs.begin(),
                   [&](double intercept) { return intercept + clock.slope * (clock.originPc - series.base); });
    clock.offsetSegment = stretches.of(origin);
    clock.offsetMs = clock.interceptMs[clock.offsetSegment];

    clock.steps = stepSizes(epochs, throughAll.stretches.stepAt, clock.interceptMs, clock.spreadMs);
    clock.gaps = std::move(kept.gaps);
    fitted.byEpoch = FitByEpoch{stretches, aside.kept};
    clock.valid = true;
    return fitted;
}
