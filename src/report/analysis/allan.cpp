#include "report/analysis/allan.h"

#include <cmath>

std::vector<AllanPoint> allanDeviation(const std::vector<Epoch>& epochs, const ClockSummary& clock,
                                       const std::vector<bool>& kept)
{
    std::vector<AllanPoint> points;
    const std::size_t n = epochs.size();
    if (!clock.valid || n < 3) {
        return points;
    }
    // Runs of epochs at the receiver's cadence without a step: within a
    // run, the epoch m intervals on is m places on.
    const std::int64_t cadence = clock.epochIntervalS;
    std::vector<std::size_t> run(n, 0);
    std::size_t nextStep = 0;
    for (std::size_t i = 1; i < n; ++i) {
        bool breaks = epochs[i].second != epochs[i - 1].second + cadence;
        while (nextStep < clock.steps.size() && clock.steps[nextStep].epoch <= i) {
            breaks = breaks || clock.steps[nextStep].epoch == i;
            ++nextStep;
        }
        run[i] = run[i - 1] + (breaks ? 1 : 0);
    }
    std::int64_t first = -1;
    std::int64_t last = -1;
    for (std::size_t i = 0; i < n; ++i) {
        if (kept[i]) {
            first = first < 0 ? epochs[i].second : first;
            last = epochs[i].second;
        }
    }
    const std::int64_t span = last - first;
    // A term spans 2m epochs: past that count none exists, and m is
    // compared as int64 before it becomes an index, which may have 32 bits.
    const auto count = static_cast<std::int64_t>(n);
    for (std::int64_t m = 1; 3 * m * cadence <= span && 2 * m < count; m *= 2) {
        const auto step = static_cast<std::size_t>(m);
        double sum = 0.0;
        std::uint64_t terms = 0;
        for (std::size_t i = 0; i + 2 * step < n; ++i) {
            const std::size_t j = i + step;
            const std::size_t k = i + 2 * step;
            if (run[i] != run[k] || !kept[i] || !kept[j] || !kept[k]) {
                continue;
            }
            const double d = (epochs[k].offsetMs - 2.0 * epochs[j].offsetMs + epochs[i].offsetMs) / 1000.0;
            sum += d * d;
            ++terms;
        }
        if (terms > 0) {
            const double tau = static_cast<double>(m * cadence);
            const double adev = std::sqrt(sum / (2.0 * tau * tau * static_cast<double>(terms)));
            points.push_back(AllanPoint{m * cadence, adev, terms});
        }
    }
    return points;
}
