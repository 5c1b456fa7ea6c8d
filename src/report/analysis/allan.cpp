#include "report/analysis/allan.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// One bit an epoch, read 64 at a time.
class Bits {
public:
    explicit Bits(std::size_t n) : words_((n + 63) / 64, 0), size_(n) {}
    void set(std::size_t i) { words_[i / 64] |= std::uint64_t{1} << (i % 64); }
    bool operator[](std::size_t i) const { return ((words_[i / 64] >> (i % 64)) & 1) != 0; }
    // The first set bit at or after `i`; the count of bits where none is.
    std::size_t nextSet(std::size_t i) const
    {
        while (i < size_) {
            const std::uint64_t rest = words_[i / 64] >> (i % 64);
            if (rest != 0) {
                return std::min(size_, i + static_cast<std::size_t>(std::countr_zero(rest)));
            }
            i = (i / 64 + 1) * 64;
        }
        return size_;
    }
    // Whether every bit of [from, to) is set.
    bool allSet(std::size_t from, std::size_t to) const
    {
        for (std::size_t i = from; i < to;) {
            const std::size_t end = std::min(to, (i / 64 + 1) * 64);
            const std::uint64_t wanted = (end - i == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << (end - i)) - 1))
                                         << (i % 64);
            if ((words_[i / 64] & wanted) != wanted) {
                return false;
            }
            i = end;
        }
        return true;
    }

private:
    std::vector<std::uint64_t> words_;
    std::size_t size_;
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
// count, over the terms whose three epochs are kept and in one run, in the
// order of their first epoch.
void termsAt(const AllanData& data, std::size_t m, double& sum, std::uint64_t& terms)
{
    const std::size_t n = data.offsetMs.size();
    const double* const offset = data.offsetMs.data();
    for (std::size_t begin = 0; begin < n;) {
        const std::size_t end = data.runBegins.nextSet(begin + 1);
        // Terms i, i + m, i + 2m within [begin, end).
        if (end - begin > 2 * m) {
            const std::size_t last = end - 2 * m;
            const bool allKept = data.kept.allSet(begin, end);
            for (std::size_t i = begin; i < last; ++i) {
                if (!allKept && (!data.kept[i] || !data.kept[i + m] || !data.kept[i + 2 * m])) {
                    continue;
                }
                const double d = (offset[i + 2 * m] - 2.0 * offset[i + m] + offset[i]) / 1000.0;
                sum += d * d;
                ++terms;
            }
        }
        begin = end;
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
