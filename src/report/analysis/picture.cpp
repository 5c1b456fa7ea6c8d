/*
 * Prepares what is drawn of the clock: a thinned set of line offsets, and for each fitted stretch
 * the time range its line covers. Both give times relative to an origin, so plotPoints has to be
 * passed the clock's originPc for points and lines to match.
 */
#include "report/analysis/picture.h"

#include <algorithm>
#include <iterator>
#include <limits>

std::vector<PlotPoint> plotPoints(const EpochTable& epochs, const std::vector<SentenceStats>& sentences,
                                  double originPc)
{
    // A picture shows no more.
    constexpr std::uint64_t kPointsPerType = 20000;
    std::vector<PlotPoint> points;
    std::vector<std::uint64_t> stride(epochs.timedTag.size(), 1);
    std::vector<std::uint64_t> seen(epochs.timedTag.size(), 0);
    for (const SentenceStats& s : sentences) {
        if (s.isTag && s.timed) {
            // Rounded up to stay within the limit: 20,000 lines give stride 1, 20,001 give 2 and
            // so 10,001 points. The minimum of 1 prevents a modulo by zero.
            stride[s.tagIndex] = std::max<std::uint64_t>(1, (s.lines + kPointsPerType - 1) / kPointsPerType);
        }
    }
    for (std::size_t i = 0; i < epochs.lines.size(); ++i) {
        const TimedLine& line = epochs.lines[i];
        const std::uint16_t tag = line.tag();
        // Each type counts its own lines, so a frequent type does not thin out a rare one, and a
        // type's first line is drawn whatever its stride.
        if (seen[tag]++ % stride[tag] == 0) {
            points.push_back(PlotPoint{EpochTable::leading(line) - originPc, epochs.offsetMs(line), tag});
        }
    }
    return points;
}

std::vector<FitStretch> fitStretches(const EpochTable& epochs, const ClockSummary& clock, const FitByEpoch& byEpoch)
{
    std::vector<FitStretch> stretches;
    if (!clock.valid) {
        return stretches;
    }
    constexpr double kNone = std::numeric_limits<double>::infinity();
    std::vector<FitStretch> byStretch(clock.interceptMs.size());
    std::transform(clock.interceptMs.begin(), clock.interceptMs.end(), byStretch.begin(), [](double intercept) {
        // The range starts inverted, so the first kept epoch sets both ends. A stretch without one
        // stays inverted, which is how the copy at the end leaves it out.
        return FitStretch{kNone, -kNone, intercept};
    });
    const Stretches& fitted = byEpoch.stretches;
    for (std::size_t s = 0; s < fitted.count(); ++s) {
        for (std::size_t i = fitted.bounds[s]; i < fitted.bounds[s + 1]; ++i) {
            if (byEpoch.kept[i]) {
                const double at = epochs.leading(i) - clock.originPc;
                FitStretch& stretch = byStretch[s];
                stretch.fromPc = std::min(stretch.fromPc, at);
                stretch.toPc = std::max(stretch.toPc, at);
            }
        }
    }
    std::copy_if(byStretch.begin(), byStretch.end(), std::back_inserter(stretches),
                 [](const FitStretch& stretch) { return stretch.fromPc <= stretch.toPc; });
    return stretches;
}
