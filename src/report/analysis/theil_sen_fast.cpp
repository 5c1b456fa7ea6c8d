// theilSenSlopeFast: the Theil-Sen slope in O(n log n) a round.
//
// Accepts any points as theil_sen.h gives them. Up to 200,000 pairs it
// returns the reference's answer, every pair being cheaper than the
// rounds below. Past that, the count of pair slopes below a trial slope s
// is the count of inversions of y - s x in x order (a merge sort); a
// sample of pairs brackets the median and bisection closes in on it.
// Guarantees: the reference's pair count and validity, and its slope to
// a relative 1e-12 or an absolute `resolution`, whichever is coarser.
#include "report/analysis/theil_sen.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Inversions of values[0, count): pairs i < j with values[i] > values[j].
// Bottom-up merge sort over `values`, using `scratch`.
std::uint64_t countInversions(double* values, double* scratch, std::size_t count)
{
    std::uint64_t inversions = 0;
    for (std::size_t width = 1; width < count; width *= 2) {
        for (std::size_t left = 0; left < count; left += 2 * width) {
            const std::size_t middle = std::min(left + width, count);
            const std::size_t right = std::min(left + 2 * width, count);
            std::size_t i = left;
            std::size_t j = middle;
            std::size_t out = left;
            // Without branches: which side is smaller is a coin toss on noisy data.
            while (i < middle && j < right) {
                const bool fromRight = values[j] < values[i];
                scratch[out++] = fromRight ? values[j] : values[i];
                inversions += fromRight ? middle - i : 0;
                j += fromRight ? 1 : 0;
                i += fromRight ? 0 : 1;
            }
            while (i < middle) {
                scratch[out++] = values[i++];
            }
            while (j < right) {
                scratch[out++] = values[j++];
            }
        }
        std::swap(values, scratch);
        // The sorted runs now sit in `values` (the former scratch); the
        // caller's buffers are only work space, so which is which is moot.
    }
    return inversions;
}

// Pairs with x[i] < x[j] in a segment: all pairs but those of equal x.
std::uint64_t countPairs(const SegmentedPoints& points)
{
    std::uint64_t pairs = 0;
    for (std::size_t s = 0; s < points.segmentStart.size(); ++s) {
        const std::size_t end = points.segmentEnd(s);
        for (std::size_t i = points.segmentStart[s]; i < end;) {
            std::size_t same = i + 1;
            while (same < end && points.x[same] == points.x[i]) {
                ++same;
            }
            const std::uint64_t before = i - points.segmentStart[s];
            pairs += before * (same - i);
            i = same;
        }
    }
    return pairs;
}

// Pairs with x[i] < x[j] in a segment whose slope is below `slope`.
std::uint64_t countSlopesBelow(const SegmentedPoints& points, double slope, std::vector<double>& work)
{
    work.resize(2 * points.x.size());
    std::uint64_t below = 0;
    for (std::size_t s = 0; s < points.segmentStart.size(); ++s) {
        const std::size_t begin = points.segmentStart[s];
        const std::size_t end = points.segmentEnd(s);
        double* const values = work.data();
        for (std::size_t i = begin; i < end; ++i) {
            values[i - begin] = points.y[i] - slope * points.x[i];
        }
        // Equal x: sorted by y, so y - s x never counts them as inverted.
        below += countInversions(values, work.data() + points.x.size(), end - begin);
    }
    return below;
}

// A small generator of its own: the same samples on every platform.
struct SplitMix64 {
    std::uint64_t state;
    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
};

// The slopes of up to kSample pairs drawn at random, each within a segment.
std::vector<double> samplePairSlopes(const SegmentedPoints& points)
{
    constexpr std::size_t kSample = 50000;
    SplitMix64 random{0x6e6d6561636c6f63ULL};
    std::vector<double> sample;
    const std::size_t n = points.x.size();
    std::vector<std::size_t> segmentOf(n);
    for (std::size_t s = 0; s < points.segmentStart.size(); ++s) {
        std::fill(segmentOf.begin() + static_cast<std::ptrdiff_t>(points.segmentStart[s]),
                  segmentOf.begin() + static_cast<std::ptrdiff_t>(points.segmentEnd(s)), s);
    }
    for (std::size_t tries = 0; sample.size() < kSample && tries < 8 * kSample; ++tries) {
        const std::size_t i = random.below(n);
        const std::size_t j = random.below(n);
        if (segmentOf[i] == segmentOf[j] && points.x[i] < points.x[j]) {
            sample.push_back((points.y[j] - points.y[i]) / (points.x[j] - points.x[i]));
        }
    }
    return sample;
}

constexpr double kFar = 1e300;

// Slopes low < high with count(low) <= rank < count(high), where count(s)
// is the number of pair slopes below s: the slope at `rank` lies between.
struct Bracket {
    double low;
    double high;
    std::uint64_t countLow;
    std::uint64_t countHigh;
};

// The far ends, narrowed to the sample's quantiles around the rank where
// the counts confirm them.
Bracket sampledBracket(const SegmentedPoints& points, std::uint64_t pairs, std::uint64_t rank,
                       std::vector<double>& work)
{
    Bracket bracket{-kFar, kFar, 0, pairs};
    std::vector<double> sample = samplePairSlopes(points);
    if (sample.empty()) {
        return bracket;
    }
    const std::size_t sampled = sample.size();
    const double share = static_cast<double>(rank) / static_cast<double>(pairs);
    const double margin = 5.0 * std::sqrt(0.25 / static_cast<double>(sampled)) + 2.0 / static_cast<double>(sampled);
    const auto at = [&](double q) {
        const double clamped = std::clamp(q, 0.0, 1.0);
        const auto k = static_cast<std::ptrdiff_t>(clamped * static_cast<double>(sampled - 1));
        std::nth_element(sample.begin(), sample.begin() + k, sample.end());
        return sample[static_cast<std::size_t>(k)];
    };
    const double guessLow = at(share - margin);
    const double guessHigh = at(share + margin);
    // The slope at `rank` is the largest s with at most `rank` slopes below it.
    const std::uint64_t belowLow = countSlopesBelow(points, guessLow, work);
    if (belowLow <= rank) {
        bracket.low = guessLow;
        bracket.countLow = belowLow;
    }
    const std::uint64_t belowHigh = countSlopesBelow(points, guessHigh, work);
    if (belowHigh > rank) {
        bracket.high = guessHigh;
        bracket.countHigh = belowHigh;
    }
    return bracket;
}

// Narrows the bracket until it is within the resolution (or a relative
// 1e-12) and returns its middle.
double closeIn(const SegmentedPoints& points, Bracket bracket, std::uint64_t rank, double resolution,
               std::vector<double>& work)
{
    double& low = bracket.low;
    double& high = bracket.high;
    bool interpolate = true;
    for (int round = 0; round < 4200; ++round) {
        const double width = high - low;
        if (width <= resolution || width <= 1e-12 * std::max(std::fabs(low), std::fabs(high))) {
            break;
        }
        double middle = low + width / 2;
        // Where the rank falls if the slopes spread evenly over the bracket
        // (regula falsi), every other round, so that halving still bounds it.
        if (interpolate && bracket.countHigh > bracket.countLow) {
            const double share = (static_cast<double>(rank - bracket.countLow) + 0.5) /
                                 static_cast<double>(bracket.countHigh - bracket.countLow);
            middle = low + width * std::clamp(share, 0.05, 0.95);
        }
        interpolate = !interpolate;
        if (low == -kFar || high == kFar) {
            // Out from the far ends by halving the exponent first.
            middle = low == -kFar ? (high == kFar ? 0.0 : (high > 0 ? -1.0 : high * 2 - 1))
                                  : (low < 0 ? 1.0 : low * 2 + 1);
            if (std::fabs(middle) > 1e299) {
                break;
            }
        }
        if (middle <= low || middle >= high) {
            break;
        }
        const std::uint64_t below = countSlopesBelow(points, middle, work);
        if (below <= rank) {
            low = middle;
            bracket.countLow = below;
        } else {
            high = middle;
            bracket.countHigh = below;
        }
    }
    return low == -kFar ? high : high == kFar ? low : low + (high - low) / 2;
}

} // namespace

TheilSen theilSenSlopeFast(const SegmentedPoints& points, double resolution)
{
    TheilSen result;
    result.pairs = countPairs(points);
    if (result.pairs == 0) {
        return result;
    }
    if (result.pairs <= 200000) {
        return theilSenSlopeReference(points);
    }
    result.valid = true;
    const std::uint64_t rank = (result.pairs - 1) / 2; // the lower middle, from 0
    std::vector<double> work;
    const Bracket bracket = sampledBracket(points, result.pairs, rank, work);
    result.slope = closeIn(points, bracket, rank, resolution, work);
    return result;
}
