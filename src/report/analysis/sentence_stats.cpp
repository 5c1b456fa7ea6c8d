#include "report/analysis/sentence_stats.h"

#include "report/analysis/quantiles.h"

#include <algorithm>
#include <span>
#include <utility>

namespace {

OffsetSummary summarize(std::span<double> values)
{
    static constexpr double kQuantiles[] = {0.05, 0.25, 0.5, 0.75, 0.95};
    double at[5];
    quantilesFast(values, kQuantiles, at);
    OffsetSummary summary;
    summary.medianMs = at[2];
    summary.iqrMs = at[3] - at[1];
    summary.p05Ms = at[0];
    summary.p95Ms = at[4];
    return summary;
}

// Every line's offset with the drift and the steps removed, in the
// epochs' order: fn(tag, position in its epoch, value).
template <typename Fn>
void forEachLineOffset(const EpochTable& table, const ClockSummary& clock, const FitByEpoch& byEpoch, Fn fn)
{
    // Without a fit the log is one stretch, and nothing is taken off.
    const Stretches whole = stretchesBetween({}, table.size());
    const Stretches& stretches = clock.valid ? byEpoch.stretches : whole;
    for (std::size_t s = 0; s < stretches.count(); ++s) {
        // Each stretch's lines are measured from its own level, brought to
        // that of the stretch the offset is taken on: the spread of a type
        // is its jitter, not the steps.
        const double stepsMs = clock.valid ? clock.interceptMs[s] - clock.interceptMs[clock.offsetSegment] : 0.0;
        for (std::size_t e = stretches.bounds[s]; e < stretches.bounds[s + 1]; ++e) {
            const std::uint32_t begin = table.firstLine(e);
            const std::uint32_t end = begin + table.lineCount(e);
            for (std::uint32_t i = begin; i < end; ++i) {
                const TimedLine& line = table.lines[i];
                const double value = table.offsetMs(line) - clock.slope * (EpochTable::leading(line) - clock.originPc) -
                                     stepsMs;
                fn(line.tag(), i - begin, value);
            }
        }
    }
}

// The values of each group, one after the other in one buffer:
// group g's are at [start[g], start[g + 1]).
struct Grouped {
    std::vector<std::size_t> start;
    std::vector<double> values;

    std::span<double> group(std::size_t g)
    {
        return std::span<double>(values).subspan(start[g], start[g + 1] - start[g]);
    }
};

// `count[g]`: how many values `groupOf` puts in group g.
template <typename GroupOf>
Grouped groupLineOffsets(const EpochTable& table, const ClockSummary& clock, const FitByEpoch& byEpoch,
                         const std::vector<std::size_t>& count, GroupOf groupOf)
{
    Grouped grouped;
    grouped.start.assign(count.size() + 1, 0);
    for (std::size_t g = 0; g < count.size(); ++g) {
        grouped.start[g + 1] = grouped.start[g] + count[g];
    }
    grouped.values.resize(grouped.start.back());
    std::vector<std::size_t> next(grouped.start.begin(), grouped.start.end() - 1);
    forEachLineOffset(table, clock, byEpoch, [&](std::uint16_t tag, std::size_t position, double value) {
        grouped.values[next[groupOf(tag, position)]++] = value;
    });
    return grouped;
}

} // namespace

SentenceFigures sentenceStatistics(const std::vector<TagCount>& tags, const EpochTable& epochs,
                                   const ClockSummary& clock, const FitByEpoch& byEpoch)
{
    SentenceFigures figures;
    std::vector<std::size_t> perTag(tags.size(), 0);
    std::vector<std::uint64_t> firsts(tags.size(), 0);
    std::vector<std::size_t> perPosition;
    for (std::size_t e = 0; e < epochs.size(); ++e) {
        const std::uint32_t begin = epochs.firstLine(e);
        const std::uint32_t count = epochs.lineCount(e);
        ++firsts[epochs.lines[begin].tag()];
        for (std::uint32_t i = begin; i < begin + count; ++i) {
            ++perTag[epochs.lines[i].tag()];
        }
        perPosition.resize(std::max<std::size_t>(perPosition.size(), count), 0);
        for (std::uint32_t p = 0; p < count; ++p) {
            ++perPosition[p];
        }
    }
    // Where one type holds every line, its median is that of all lines.
    bool oneType = false;
    double allLinesMedianMs = 0.0;
    {
        Grouped byTag = groupLineOffsets(epochs, clock, byEpoch, perTag,
                                         [](std::uint16_t tag, std::size_t) { return std::size_t{tag}; });
        for (std::size_t t = 0; t < tags.size(); ++t) {
            SentenceStats stats;
            stats.tag = tags[t].tag;
            stats.tagIndex = t;
            stats.lines = tags[t].lines;
            stats.timed = epochs.timedTag[t];
            stats.firstInEpoch = firsts[t];
            if (stats.timed) {
                stats.offsets = summarize(byTag.group(t));
                if (perTag[t] == epochs.lines.size()) {
                    oneType = true;
                    allLinesMedianMs = stats.offsets.medianMs;
                }
            }
            figures.sentences.push_back(stats);
        }
    }
    std::stable_sort(figures.sentences.begin(), figures.sentences.end(),
                     [](const SentenceStats& a, const SentenceStats& b) { return a.lines > b.lines; });
    // One line an epoch: the first position holds them all.
    if (perPosition.size() == 1 && oneType) {
        figures.positions.push_back(PositionStats{1, perPosition[0], allLinesMedianMs});
        return figures;
    }
    Grouped byPosition = groupLineOffsets(epochs, clock, byEpoch, perPosition,
                                          [](std::uint16_t, std::size_t position) { return position; });
    for (std::size_t p = 0; p < perPosition.size(); ++p) {
        PositionStats stats;
        stats.position = p + 1;
        stats.lines = perPosition[p];
        stats.medianMs = quantile(byPosition.group(p), 0.5);
        figures.positions.push_back(stats);
    }
    return figures;
}

void addCountRows(std::vector<SentenceStats>& sentences, std::uint64_t untaggedLines, std::uint64_t otherTagLines)
{
    for (const auto& [label, lines] : {std::pair{"no tag", untaggedLines}, std::pair{"other tags", otherTagLines}}) {
        if (lines > 0) {
            SentenceStats group;
            group.isTag = false;
            group.label = label;
            group.lines = lines;
            sentences.push_back(group);
        }
    }
}
