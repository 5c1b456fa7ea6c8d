#include "report/analysis/quantiles.h"

#include <algorithm>
#include <cmath>
#include <limits>

double quantile(std::vector<double>& values, double q)
{
    if (values.empty()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const double position = q * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(position));
    const double weight = position - static_cast<double>(below);
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(below), values.end());
    const double low = values[below];
    if (weight == 0.0 || below + 1 >= values.size()) {
        return low;
    }
    // The next order statistic is the smallest of those above.
    const double high = *std::min_element(values.begin() + static_cast<std::ptrdiff_t>(below) + 1, values.end());
    return low + weight * (high - low);
}

Quartiles quartiles(std::vector<double>& values)
{
    return Quartiles{quantile(values, 0.25), quantile(values, 0.5), quantile(values, 0.75)};
}
