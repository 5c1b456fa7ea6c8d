#pragma once

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>

// One line with a valid time, in 12 bytes: the PC stamp in whole
// microseconds, the reported time of day to the millisecond and the tag.
// Everything else (its UTC second, its offset) is derived from these when
// asked for, by the same arithmetic on the same doubles as the parser's.
//
// Why the doubles come out the same: a stamp of at most six decimals is an
// integer count of microseconds N, and the parser's double is the value
// correctly rounded; below 2^53, N and 10^6 are exact doubles, so N / 10^6
// is one correctly rounded division of the same value. The reported
// seconds of a whole time field have at most three decimals (the parser
// reads "ss.sss" at most), so they are r / 1000 for an integer r in the
// same way, and the seconds of day are summed as the parser sums them.
// Only a stamp with more decimals is rounded to the microsecond, and only
// a table's time of day with more than three to the millisecond.
//
// Packing: the stamp takes 58 bits (its magnitude is at most 10^17 us, see
// kMaxLeadingS), the reported time 27 (minute of day, 11 bits, and the ms
// of that minute, 16 bits: a leap second's 60.999 s included) and the tag
// 10 (at most 1000 tags): 95 of the 96 bits.
class TimedLine {
public:
    static constexpr int kTagBits = 10;
    static constexpr int kReportedBits = 27;

    TimedLine() = default;
    TimedLine(std::int64_t stampUs, std::uint32_t reported, std::uint16_t tag)
    {
        const std::uint64_t high = (static_cast<std::uint64_t>(stampUs) << 6) | (tag & 63U);
        const std::uint32_t low = (reported << 5) | static_cast<std::uint32_t>(tag >> 6);
        std::memcpy(words_, &high, sizeof high);
        words_[2] = low;
    }

    std::int64_t stampUs() const
    {
        std::uint64_t high = 0;
        std::memcpy(&high, words_, sizeof high);
        return static_cast<std::int64_t>(high) >> 6; // arithmetic: the sign comes back
    }
    // minuteOfDay << 16 | ms of that minute.
    std::uint32_t reported() const { return words_[2] >> 5; }
    std::uint16_t tag() const { return static_cast<std::uint16_t>(((words_[2] & 31U) << 6) | (words_[0] & 63U)); }

private:
    std::uint32_t words_[3] = {};
};
static_assert(sizeof(TimedLine) == 12);

// Past some 3000 years a leading number is no clock reading, and its ms no
// longer fit a double.
inline constexpr double kMaxLeadingS = 1e11;

// The reported time's code from the parser's fields (a whole time field),
// or from a table's seconds of day.
inline std::uint32_t reportedCode(int hours, int minutes, double seconds)
{
    const auto ms = static_cast<std::uint32_t>(std::llround(seconds * 1000.0));
    return static_cast<std::uint32_t>(hours * 60 + minutes) << 16 | ms;
}
inline std::uint32_t tableReportedCode(double secondsOfDay)
{
    const auto ms = static_cast<std::uint32_t>(std::min(std::llround(secondsOfDay * 1000.0), 86400999LL));
    return (ms / 60000) << 16 | (ms % 60000);
}

// A finite stamp within kMaxLeadingS, in microseconds: the integer N with
// N / 10^6 == leading where there is one (every stamp of at most six
// decimals below 2^53 us), else the nearest.
inline std::int64_t microsecondsOf(double leading)
{
    const std::int64_t near = std::llround(leading * 1e6);
    const std::int64_t candidates[] = {near, near - 1, near + 1};
    const auto* const exact = std::find_if(std::begin(candidates), std::end(candidates),
                                           [&](std::int64_t n) { return static_cast<double>(n) / 1e6 == leading; });
    return exact != std::end(candidates) ? *exact : near;
}

inline double leadingOf(const TimedLine& line)
{
    return static_cast<double>(line.stampUs()) / 1e6;
}

// As the parser sums them: the whole minutes, then the seconds. A table's
// is read as one number.
inline double secondsOfDayOf(const TimedLine& line, bool table)
{
    const std::uint32_t code = line.reported();
    const std::uint32_t minute = code >> 16;
    const std::uint32_t ms = code & 0xffff;
    if (table) {
        return static_cast<double>(minute * 60000 + ms) / 1000.0;
    }
    const std::uint32_t hours = minute / 60;
    const std::uint32_t minutes = minute % 60;
    return static_cast<double>(hours) * 3600.0 + static_cast<double>(minutes) * 60.0 + static_cast<double>(ms) / 1000.0;
}
