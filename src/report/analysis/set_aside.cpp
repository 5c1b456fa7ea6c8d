/*
 * Marks the epochs whose residual strays too far from the median, then fits the line again through
 * the rest. Each epoch is judged once, against the first fit, so the second changes the line and
 * the kept quartiles but not the marks. The stretches stay those of the first fit throughout.
 */
#include "report/analysis/set_aside.h"

#include "report/analysis/quantiles.h"

#include <algorithm>
#include <cmath>

SetAside setAside(const OffsetSeries& series, const StepwiseFit& throughAll)
{
    SetAside aside;
    if (!throughAll.valid) {
        // `kept` is empty here, without an entry per epoch, so it can't be indexed.
        return aside;
    }
    const std::size_t n = series.size();
    const Stretches& stretches = throughAll.stretches;
    std::vector<double> values(n);
    for (std::size_t s = 0; s < stretches.count(); ++s) {
        for (std::size_t i = stretches.bounds[s]; i < stretches.bounds[s + 1]; ++i) {
            values[i] = throughAll.line.residualMs(series.point(i), s);
        }
    }
    const Quartiles all = quartiles(values);
    // Quartiles of -0.2 and 0.3 ms span 0.5, raised to 1: a fence of 3 ms. Quartiles of -2 and 3
    // give 15 ms.
    const double fence = kFence * std::max(all.upper - all.lower, kResolutionMs);
    // The residuals again, as the quartiles reordered them.
    aside.kept.resize(n);
    for (std::size_t s = 0; s < stretches.count(); ++s) {
        for (std::size_t i = stretches.bounds[s]; i < stretches.bounds[s + 1]; ++i) {
            aside.kept[i] = std::fabs(throughAll.line.residualMs(series.point(i), s) - all.median) <= fence;
            aside.count += aside.kept[i] ? 0 : 1;
        }
    }
    aside.fenceCentreMs = all.median;
    aside.fenceMs = fence;
    // The fit again from the first one: a stretch with no epoch kept keeps
    // the intercept of the fit through all. The residuals' memory is the
    // fit's meanwhile.
    std::vector<double>().swap(values);
    aside.line = throughAll.line;
    if (aside.count > 0) {
        (void)fitLine(series, throughAll.stretches, aside.kept, aside.line);
    }
    values.reserve(n - aside.count);
    for (std::size_t s = 0; s < stretches.count(); ++s) {
        for (std::size_t i = stretches.bounds[s]; i < stretches.bounds[s + 1]; ++i) {
            if (aside.kept[i]) {
                // Measured from `aside.line`, whereas `fenceCentreMs` belongs to the first fit:
                // after a refit their baselines differ.
                values.push_back(aside.line.residualMs(series.point(i), s));
            }
        }
    }
    const Quartiles kept = quartiles(values);
    aside.keptLowerMs = kept.lower;
    aside.keptUpperMs = kept.upper;
    return aside;
}
