/*
 * Computes quantiles by reordering the values in place. The fast and the reference way both turn q
 * into an order statistic and the weight of the next one, and differ in how they bring these into
 * place: by successive partial selections, or by one full sort. quantile and quartiles call the
 * fast way.
 */
#include "report/analysis/quantiles.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Where the q-quantile lies among n order statistics: the one below and
// the weight of the next.
struct Position {
    std::size_t below;
    double weight;
};

Position positionOf(double q, std::size_t n)
{
    // For q = 0.25 and n = 4 the position is 0.75: statistic 0, with weight 0.75 for statistic 1.
    // n must not be 0, as n - 1 would wrap round.
    const double position = q * static_cast<double>(n - 1);
    const auto below = static_cast<std::size_t>(std::floor(position));
    return Position{below, position - static_cast<double>(below)};
}

double interpolate(double low, double high, double weight)
{
    return low + weight * (high - low);
}

} // namespace

void quantilesFast(std::span<double> values, std::span<const double> q, std::span<double> at)
{
    const std::size_t n = values.size();
    if (n == 0) {
        std::fill(at.begin(), at.end(), std::numeric_limits<double>::quiet_NaN());
        return;
    }
    const auto begin = values.begin();
    // No value of values[0, settled) lies above one after it, and the order
    // statistics read so far are in their places.
    std::size_t settled = 0;
    for (std::size_t i = 0; i < q.size(); ++i) {
        const Position p = positionOf(q[i], n);
        // A statistic below settled was put in place for an earlier q. This needs q ascending: the
        // settled part is not fully sorted, only the statistics already read are in their places.
        if (p.below >= settled) {
            std::nth_element(begin + static_cast<std::ptrdiff_t>(settled), begin + static_cast<std::ptrdiff_t>(p.below),
                             values.end());
            settled = p.below + 1;
        }
        const double low = values[p.below];
        // With weight 0 the next statistic has no influence, and at q = 1 there is none.
        if (p.weight == 0.0 || p.below + 1 >= n) {
            at[i] = low;
            continue;
        }
        if (p.below + 1 >= settled) {
            // The next order statistic is the smallest of those above.
            std::iter_swap(begin + static_cast<std::ptrdiff_t>(p.below) + 1,
                           std::min_element(begin + static_cast<std::ptrdiff_t>(p.below) + 1, values.end()));
            // For 4, 1, 3, 2 and q = 0.25, 1 and 2 are now in places 0 and 1, settled is 2, and
            // the result is 1 + 0.75 * (2 - 1) = 1.75.
            settled = p.below + 2;
        }
        at[i] = interpolate(low, values[p.below + 1], p.weight);
    }
}

void quantilesReference(std::span<double> values, std::span<const double> q, std::span<double> at)
{
    std::sort(values.begin(), values.end());
    for (std::size_t i = 0; i < q.size(); ++i) {
        if (values.empty()) {
            at[i] = std::numeric_limits<double>::quiet_NaN();
            continue;
        }
        const Position p = positionOf(q[i], values.size());
        const double low = values[p.below];
        at[i] = p.weight == 0.0 || p.below + 1 >= values.size() ? low : interpolate(low, values[p.below + 1], p.weight);
    }
}

double quantile(std::span<double> values, double q)
{
    double at = 0.0;
    quantilesFast(values, std::span<const double>(&q, 1), std::span<double>(&at, 1));
    return at;
}

Quartiles quartiles(std::span<double> values)
{
    // Ascending, as quantilesFast requires.
    static constexpr double kQuartiles[] = {0.25, 0.5, 0.75};
    double at[3];
    quantilesFast(values, kQuartiles, at);
    return Quartiles{at[0], at[1], at[2]};
}
