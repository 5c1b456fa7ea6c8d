#include "report/analysis/epochs.h"

#include <algorithm>
#include <utility>

namespace {

// A table has no types: its rows with a time of day are all used.
std::vector<bool> timedTags(const std::vector<TagCount>& tags, bool table)
{
    std::vector<bool> timed(tags.size());
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const TagCount& tag = tags[i];
        timed[i] = tag.validTime > 0 && (table || tag.validTime * 10 >= tag.lines * 9);
    }
    return timed;
}

double firstTimedPc(const std::vector<TagCount>& tags, const std::vector<bool>& timedTag)
{
    double pc = 0.0;
    std::uint64_t firstLine = 0;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const TagCount& tag = tags[i];
        if (timedTag[i] && tag.firstTimedLine > 0 && (firstLine == 0 || tag.firstTimedLine < firstLine)) {
            firstLine = tag.firstTimedLine;
            pc = tag.firstTimedPc;
        }
    }
    return pc;
}

} // namespace

double lineOffsetMs(const TimedLine& line)
{
    return 1000.0 * ((line.leading - static_cast<double>(line.second)) - static_cast<double>(line.fraction));
}

EpochTable buildEpochs(const std::vector<TagCount>& tags, bool table, std::vector<TimedLine> timed)
{
    EpochTable epochs;
    epochs.timedTag = timedTags(tags, table);
    epochs.firstTimedPc = firstTimedPc(tags, epochs.timedTag);
    std::size_t kept = 0;
    for (const TimedLine& line : timed) {
        if (epochs.timedTag[line.tag]) {
            timed[kept++] = line;
        }
    }
    timed.resize(kept);
    epochs.lines = std::move(timed);
    std::vector<TimedLine>& lines = epochs.lines;
    for (std::size_t begin = 0; begin < lines.size();) {
        std::size_t end = begin + 1;
        while (end < lines.size() && lines[end].second == lines[begin].second) {
            ++end;
        }
        const auto first = lines.begin() + static_cast<std::ptrdiff_t>(begin);
        const auto last = lines.begin() + static_cast<std::ptrdiff_t>(end);
        std::stable_sort(first, last, [](const TimedLine& a, const TimedLine& b) { return a.leading < b.leading; });
        epochs.epochs.push_back(Epoch{lines[begin].second, lines[begin].leading, lineOffsetMs(lines[begin]),
                                      static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end)});
        begin = end;
    }
    return epochs;
}

std::int64_t epochInterval(const std::vector<Epoch>& epochs)
{
    // Longer intervals than this are gaps whatever the cadence.
    constexpr std::int64_t kLongest = 3600;
    std::vector<std::uint64_t> count(kLongest + 1, 0);
    for (std::size_t i = 1; i < epochs.size(); ++i) {
        const std::int64_t interval = epochs[i].second - epochs[i - 1].second;
        if (interval >= 1 && interval <= kLongest) {
            ++count[static_cast<std::size_t>(interval)];
        }
    }
    std::int64_t usual = 1;
    for (std::int64_t interval = 2; interval <= kLongest; ++interval) {
        if (count[static_cast<std::size_t>(interval)] > count[static_cast<std::size_t>(usual)]) {
            usual = interval;
        }
    }
    return usual;
}

OffsetSeries firstLineOffsets(const std::vector<Epoch>& epochs)
{
    OffsetSeries series;
    if (epochs.empty()) {
        return series;
    }
    series.base = epochs.front().leading;
    series.x.resize(epochs.size());
    series.y.resize(epochs.size());
    for (std::size_t i = 0; i < epochs.size(); ++i) {
        series.x[i] = epochs[i].leading - series.base;
        series.y[i] = epochs[i].offsetMs;
    }
    return series;
}
