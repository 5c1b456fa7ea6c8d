#include "report/analysis/allan.h"

#include <bit>
#include <cmath>

namespace {

// Which run of epochs at the cadence without a step each epoch is in: a bit
// for each epoch that begins a run, and the count of such bits before
// every 64th epoch.
class Runs {
public:
    explicit Runs(std::size_t n) : begins_((n + 63) / 64, 0), before_((n + 63) / 64, 0) {}
    void markBegin(std::size_t i) { begins_[i / 64] |= std::uint64_t{1} << (i % 64); }
    // After the marks: the counts.
    void count()
    {
        std::uint32_t total = 0;
        for (std::size_t w = 0; w < begins_.size(); ++w) {
            before_[w] = total;
            total += static_cast<std::uint32_t>(std::popcount(begins_[w]));
        }
    }
    std::uint32_t of(std::size_t i) const
    {
        const std::uint64_t upTo = begins_[i / 64] & ((std::uint64_t{2} << (i % 64)) - 1);
        return before_[i / 64] + static_cast<std::uint32_t>(std::popcount(upTo));
    }

private:
    std::vector<std::uint64_t> begins_;
    std::vector<std::uint32_t> before_;
};

// The epochs' runs, and in `offsetMs` the first lines' offsets.
Runs runsOf(const EpochTable& epochs, const ClockSummary& clock, std::vector<double>& offsetMs)
{
    const std::size_t n = epochs.size();
    // Within a run, the epoch m intervals on is m places on.
    const std::int64_t cadence = clock.epochIntervalS;
    Runs runs(n);
    offsetMs.resize(n);
    std::size_t nextStep = 0;
    std::int64_t previous = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Epoch epoch = epochs.epoch(i);
        offsetMs[i] = epoch.offsetMs;
        bool breaks = i > 0 && epoch.second != previous + cadence;
        while (nextStep < clock.steps.size() && clock.steps[nextStep].epoch <= i) {
            breaks = breaks || (i > 0 && clock.steps[nextStep].epoch == i);
            ++nextStep;
        }
        if (breaks) {
            runs.markBegin(i);
        }
        previous = epoch.second;
    }
    runs.count();
    return runs;
}

} // namespace

std::vector<AllanPoint> allanDeviation(const EpochTable& epochs, const ClockSummary& clock,
                                       const std::vector<bool>& kept)
{
    std::vector<AllanPoint> points;
    const std::size_t n = epochs.size();
    if (!clock.valid || n < 3) {
        return points;
    }
    const std::int64_t cadence = clock.epochIntervalS;
    std::vector<double> offsetMs;
    const Runs runs = runsOf(epochs, clock, offsetMs);
    std::int64_t first = -1;
    std::int64_t last = -1;
    for (std::size_t i = 0; i < n; ++i) {
        if (kept[i]) {
            const std::int64_t second = epochs.epoch(i).second;
            first = first < 0 ? second : first;
            last = second;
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
            if (!kept[i] || !kept[j] || !kept[k] || runs.of(i) != runs.of(k)) {
                continue;
            }
            const double d = (offsetMs[k] - 2.0 * offsetMs[j] + offsetMs[i]) / 1000.0;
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
