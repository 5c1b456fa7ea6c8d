#include "report/analysis/allan.h"

#include <cmath>

namespace {

// One bit an epoch, read 64 at a time.
class Bits {
public:
    explicit Bits(std::size_t n) : words_((n + 63) / 64, 0) {}
    void set(std::size_t i) { words_[i / 64] |= std::uint64_t{1} << (i % 64); }
    bool operator[](std::size_t i) const { return ((words_[i / 64] >> (i % 64)) & 1) != 0; }

private:
    std::vector<std::uint64_t> words_;
};

// The first lines' offsets, with `kept` as bits and where each run of
// epochs at the cadence without a step begins: within a run, the epoch m
// intervals on is m places on.
struct AllanData {
    std::vector<double> offsetMs;
    Bits kept;
    Bits runBegins;
};

AllanData allanData(const EpochTable& epochs, const ClockSummary& clock, const std::vector<bool>& kept)
{
    const std::size_t n = epochs.size();
    const std::int64_t cadence = clock.epochIntervalS;
    AllanData data{std::vector<double>(n), Bits(n), Bits(n)};
    std::size_t nextStep = 0;
    std::int64_t previous = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Epoch epoch = epochs.epoch(i);
        data.offsetMs[i] = epoch.offsetMs;
        if (kept[i]) {
            data.kept.set(i);
        }
        bool breaks = i > 0 && epoch.second != previous + cadence;
        while (nextStep < clock.steps.size() && clock.steps[nextStep].epoch <= i) {
            breaks = breaks || (i > 0 && clock.steps[nextStep].epoch == i);
            ++nextStep;
        }
        if (breaks) {
            data.runBegins.set(i);
        }
        previous = epoch.second;
    }
    return data;
}

// The sum of the squared second differences m epochs apart and their
// count, over the terms whose three epochs are kept and in one run.
void termsAt(const AllanData& data, std::size_t m, double& sum, std::uint64_t& terms)
{
    const std::size_t n = data.offsetMs.size();
    // Runs begun up to i and up to k = i + 2m: k is in i's run while none
    // begins in (i, k].
    std::size_t runsToI = 0;
    std::size_t runsToK = 0;
    for (std::size_t k = 0; k <= 2 * m && k < n; ++k) {
        runsToK += data.runBegins[k] ? 1 : 0;
    }
    for (std::size_t i = 0; i + 2 * m < n; ++i) {
        const std::size_t j = i + m;
        const std::size_t k = i + 2 * m;
        if (i > 0) {
            runsToI += data.runBegins[i] ? 1 : 0;
            runsToK += data.runBegins[k] ? 1 : 0;
        }
        if (runsToI != runsToK || !data.kept[i] || !data.kept[j] || !data.kept[k]) {
            continue;
        }
        const double d = (data.offsetMs[k] - 2.0 * data.offsetMs[j] + data.offsetMs[i]) / 1000.0;
        sum += d * d;
        ++terms;
    }
}

// The UTC seconds of the first and last epochs kept; -1 for none.
void keptSpan(const EpochTable& epochs, const std::vector<bool>& kept, std::int64_t& first, std::int64_t& last)
{
    const std::size_t n = epochs.size();
    std::size_t from = 0;
    while (from < n && !kept[from]) {
        ++from;
    }
    std::size_t to = n;
    while (to > from && !kept[to - 1]) {
        --to;
    }
    first = from < to ? epochs.epoch(from).second : -1;
    last = from < to ? epochs.epoch(to - 1).second : -1;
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
    std::int64_t first = -1;
    std::int64_t last = -1;
    keptSpan(epochs, kept, first, last);
    const std::int64_t span = last - first;
    const AllanData data = allanData(epochs, clock, kept);
    // A term spans 2m epochs: past that count none exists, and m is
    // compared as int64 before it becomes an index, which may have 32 bits.
    const auto count = static_cast<std::int64_t>(n);
    for (std::int64_t m = 1; 3 * m * cadence <= span && 2 * m < count; m *= 2) {
        double sum = 0.0;
        std::uint64_t terms = 0;
        termsAt(data, static_cast<std::size_t>(m), sum, terms);
        if (terms > 0) {
            const double tau = static_cast<double>(m * cadence);
            const double adev = std::sqrt(sum / (2.0 * tau * tau * static_cast<double>(terms)));
            points.push_back(AllanPoint{m * cadence, adev, terms});
        }
    }
    return points;
}
