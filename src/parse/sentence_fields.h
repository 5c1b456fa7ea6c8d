#pragma once

#include <cstdint>

// Values read from one log line. Carried from line to line: a line that
// matches only in part leaves the fields it did not reach as they were.
struct SentenceFields {
    static constexpr int kTagCapacity = 24;

    double leadingValue = 0.0;
    char tag[kTagCapacity + 1] = {};
    std::int32_t hours = 0;
    std::int32_t minutes = 0;
    double seconds = 0.0;
    double secondsOfDay = 0.0;
};

// Hours and minutes first, then the seconds added, so that the result does
// not depend on how the parse got there.
inline double computeSecondsOfDay(const SentenceFields& fields)
{
    const double wholeMinutes = static_cast<double>(fields.hours) * 3600.0 + static_cast<double>(fields.minutes) * 60.0;
    return wholeMinutes + fields.seconds;
}
