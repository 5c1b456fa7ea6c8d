/*
 * Fills the table placeLineFast reads: the float of each ms, and a flag where the ms lies so near
 * a midpoint between floats that placeLineReference must decide.
 */
#include "report/reading/placement.h"

#include <cmath>
#include <limits>

FractionTable makeFractionTable() noexcept
{
    // Past the doubles' error (7.3e-12 s), with room.
    constexpr double kCloseTo = 1e-11;
    FractionTable made{};
    for (int ms = 0; ms < 1000; ++ms) {
        const double value = static_cast<double>(ms) / 1000.0;
        const float fraction = static_cast<float>(value);
        made.fraction[ms] = fraction;
        // A whole second leaves exactly 0.
        if (ms == 0) {
            // Here down would equal value and flag every whole second for the slower path.
            continue;
        }
        // A float has 24 significant bits, so the double holds this midpoint exactly.
        const double up = (static_cast<double>(fraction) +
                           static_cast<double>(std::nextafter(fraction, std::numeric_limits<float>::infinity()))) /
                          2;
        const double down = (static_cast<double>(fraction) + static_cast<double>(std::nextafter(fraction, 0.0F))) / 2;
        made.nearMidpoint[ms] = std::fabs(value - up) < kCloseTo || std::fabs(value - down) < kCloseTo;
    }
    return made;
}
