#pragma once

#include "report/reading/log_survey.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One reported UTC second and its first line: the timed line with the
// smallest leading number among those that report that second. Made from
// the lines when asked for (EpochTable::epoch), never kept.
struct Epoch {
    std::int64_t second;
    double leading;      // of the first line, s
    double offsetMs;     // of the first line
    std::uint32_t begin; // its lines: EpochTable::lines[begin, end), by leading number
    std::uint32_t end;
};

// The epochs and the lines they are made of, built once: the steps after
// this one only read it. An epoch keeps only its count of lines (one byte:
// at most kLinesPerEpoch), and every eighth epoch where its lines begin,
// so that an epoch costs 1.5 bytes besides its lines.
class EpochTable {
public:
    std::vector<bool> timedTag; // per tag: a valid time on at least 90% of its lines
    TimedLines lines;           // of the timed types, by second, each second's by leading number
    bool table = false;         // LogSurvey::table: how the lines' times of day are read
    double firstTimedPc = 0.0;  // the leading number of the log's first timed line
    std::int64_t interval = 1;  // epochInterval's

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // Where epoch e's lines begin; they end where e + 1's begin. Cheapest
    // for the epoch after the one asked for last.
    std::uint32_t firstLine(std::size_t e) const
    {
        const std::uint32_t first = e == nextEpoch_ ? nextFirst_ : selectFirstLine(e);
        nextEpoch_ = e + 1;
        nextFirst_ = first + lineCount_[e];
        return first;
    }
    std::uint32_t lineCount(std::size_t e) const { return lineCount_[e]; }
    Epoch epoch(std::size_t e) const
    {
        const std::uint32_t begin = firstLine(e);
        const TimedLine& first = lines[begin];
        const LinePlacement placed = place(first);
        const double firstLeading = leadingOf(first);
        const double offset = 1000.0 * ((firstLeading - static_cast<double>(placed.second)) -
                                        static_cast<double>(placed.fraction));
        return Epoch{placed.second, firstLeading, offset, begin, begin + lineCount_[e]};
    }
    // Its first line's leading number alone.
    double leading(std::size_t e) const { return leadingOf(lines[firstLine(e)]); }

    // A line's values, as the survey placed it.
    LinePlacement place(const TimedLine& line) const { return placeLineFast(line, table); }
    static double leading(const TimedLine& line) { return leadingOf(line); }
    // Leading number minus the UTC it reports, in ms (lineOffsetMs).
    double offsetMs(const TimedLine& line) const;

    // The exact values of an epoch's first line, in integer microseconds,
    // for arithmetic without rounding: its stamp since the first epoch's,
    // and its offset (stamp minus the UTC it reports). Exact where the
    // stamps have at most six decimals.
    std::int64_t sinceFirstUs(std::size_t e) const;
    std::int64_t offsetUs(std::size_t e) const;

    // Builds the counts and the group starts: `counts` per epoch, in order.
    void addEpoch(std::uint32_t count);

private:
    std::uint32_t selectFirstLine(std::size_t e) const;

    std::vector<std::uint8_t> lineCount_;   // padded to a multiple of 8
    std::vector<std::uint32_t> groupStart_; // of epochs 8k
    std::size_t count_ = 0;
    std::uint32_t nextLine_ = 0;
    // Where the epoch after the last one made begins: most loops go through
    // the epochs in turn.
    mutable std::size_t nextEpoch_ = SIZE_MAX;
    mutable std::uint32_t nextFirst_ = 0;
};

// A line's offset in ms: leading number minus the UTC it reports. The
// fraction of the second as a float: the figures are those of the report
// that kept it so.
inline double lineOffsetMs(const TimedLine& line, bool table)
{
    const LinePlacement placed = placeLineFast(line, table);
    return 1000.0 * ((leadingOf(line) - static_cast<double>(placed.second)) - static_cast<double>(placed.fraction));
}

inline double EpochTable::offsetMs(const TimedLine& line) const
{
    return lineOffsetMs(line, table);
}

// `timed`: the survey's timed lines, by second. The lines of types that
// are not timed go; each second's are ordered by leading number, those of
// equal leading numbers in the log's order.
EpochTable buildEpochs(const std::vector<TagCount>& tags, bool table, TimedLines timed);

// The most common whole number of seconds between consecutive epochs (the
// shorter among equals; 1 when there are none): a receiver that reports
// every 2 s misses no epoch in between.
std::int64_t epochInterval(const EpochTable& epochs);

// The first lines' offsets against their leading numbers, as the steps and
// the fit take them: x(i) the leading number less the first epoch's, in s,
// y(i) the offset, in ms. Read from the table when asked for.
class OffsetSeries {
public:
    explicit OffsetSeries(const EpochTable& epochs)
        : base(epochs.empty() ? 0.0 : epochs.epoch(0).leading), epochs_(&epochs)
    {
    }
    double base; // the first epoch's leading number

    std::size_t size() const { return epochs_->size(); }
    const EpochTable& epochs() const { return *epochs_; }

    struct Point {
        double x;
        double y;
    };
    Point point(std::size_t i) const
    {
        const Epoch epoch = epochs_->epoch(i);
        return Point{epoch.leading - base, epoch.offsetMs};
    }
    double x(std::size_t i) const { return epochs_->leading(i) - base; }
    double y(std::size_t i) const { return point(i).y; }

private:
    const EpochTable* epochs_;
};
