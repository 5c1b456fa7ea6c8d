#pragma once

#include "report/reading/timed_line.h"

#include <cmath>
#include <cstdint>

// The UTC second and the offset in s (leading number minus UTC, taken
// modulo a day into (-12 h, +12 h]) of a time of day stamped `leading`.
struct UtcPlacement {
    bool valid = false;
    std::int64_t second = 0;
    double fraction = 0.0;
    double offset = 0.0;
};
inline UtcPlacement placeOnUtc(double leading, double secondsOfDay)
{
    constexpr double kDay = 86400.0;
    UtcPlacement place;
    if (!std::isfinite(leading) || std::fabs(leading) > kMaxLeadingS || !(secondsOfDay >= 0.0) ||
        secondsOfDay >= kDay + 1.0) {
        return place;
    }
    const double difference = leading - secondsOfDay;
    // The day count that puts the offset into (-12 h, +12 h].
    const double days = std::ceil((difference - kDay / 2) / kDay);
    place.offset = difference - days * kDay;
    const double whole = std::floor(secondsOfDay);
    place.fraction = secondsOfDay - whole;
    place.second = static_cast<std::int64_t>(whole) + static_cast<std::int64_t>(days) * 86400;
    place.valid = true;
    return place;
}

// Where a line the survey kept lies on UTC: its second, and its part of a
// second as the figures take it, a float (`table`: LogSurvey::table).
struct LinePlacement {
    std::int64_t second;
    float fraction;
};

// placeLineReference: placeOnUtc on the line's doubles (timed_line.h).
// placeLineFast: any line the survey kept; the same in integers, from the
// stamp in microseconds and the time of day in ms, where they show that
// the doubles' rounding cannot matter, and the reference elsewhere.
// Guarantee: the reference's second and fraction, bit for bit.
//
// Why: the day count is the ceiling of (stamp - time of day - 12 h) / 24 h,
// and the doubles' value of that quotient lies within some 35 us (in s:
// three roundings of values below 10^11 s, 7.6e-6 s each, and the
// division's, 1.2e-5 s) of the exact one, which integers give. More than
// kMarginUs from a multiple of a day, both give the same ceiling. The
// seconds of day lie within 7.3e-12 s of their ms (half an ulp below
// 86401), so their floor is the ms's whole seconds, and what is left
// rounds to the float of its ms unless a float's midpoint lies that close:
// kFractions says where it does not.
inline LinePlacement placeLineReference(const TimedLine& line, bool table)
{
    const UtcPlacement placed = placeOnUtc(leadingOf(line), secondsOfDayOf(line, table));
    return LinePlacement{placed.second, static_cast<float>(placed.fraction)};
}

// Per ms of a second: its float, and whether the doubles' rounding could
// turn it into the float next to it.
struct FractionTable {
    float fraction[1000];
    bool nearMidpoint[1000];
};
FractionTable makeFractionTable() noexcept;
inline const FractionTable kFractions = makeFractionTable();

[[gnu::always_inline]] inline LinePlacement placeLineFast(const TimedLine& line, bool table)
{
    constexpr std::int64_t kDayUs = 86400000000;
    constexpr std::int64_t kMarginUs = 1000;
    const std::uint32_t code = line.reported();
    const std::int64_t ofDayMs = static_cast<std::int64_t>(code >> 16) * 60000 + (code & 0xffff);
    const std::int64_t beyondHalfDay = line.stampUs() - ofDayMs * 1000 - kDayUs / 2;
    // floor division, then the ceiling
    std::int64_t days = beyondHalfDay / kDayUs;
    std::int64_t rest = beyondHalfDay - days * kDayUs;
    if (rest < 0) {
        rest += kDayUs;
        --days;
    }
    const auto ms = static_cast<std::size_t>(ofDayMs % 1000);
    const FractionTable& fractions = kFractions;
    if (rest < kMarginUs || rest > kDayUs - kMarginUs || fractions.nearMidpoint[ms]) {
        return placeLineReference(line, table);
    }
    return LinePlacement{ofDayMs / 1000 + (days + 1) * 86400, fractions.fraction[ms]};
}
