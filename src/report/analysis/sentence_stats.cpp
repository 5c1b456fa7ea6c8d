#include "report/analysis/sentence_stats.h"

#include "report/analysis/quantiles.h"

#include <algorithm>
#include <utility>

namespace {

OffsetSummary summarize(std::vector<double>& values)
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

// Every line's offset with the drift and the steps removed, by tag and by
// position in its epoch, and how often each tag is first.
struct LineOffsets {
    std::vector<std::vector<double>> byTag;
    std::vector<std::vector<double>> byPosition;
    std::vector<std::uint64_t> firsts;
};

LineOffsets lineOffsets(std::size_t tags, const EpochTable& table, const ClockSummary& clock,
                        const FitByEpoch& byEpoch)
{
    LineOffsets offsets{std::vector<std::vector<double>>(tags), {}, std::vector<std::uint64_t>(tags, 0)};
    for (std::size_t e = 0; e < table.epochs.size(); ++e) {
        const Epoch& epoch = table.epochs[e];
        ++offsets.firsts[table.lines[epoch.begin].tag];
        // Each stretch's lines are measured from its own level, brought to
        // that of the stretch the offset is taken on: the spread of a type
        // is its jitter, not the steps.
        const double stepsMs =
            clock.valid ? clock.interceptMs[byEpoch.stretch[e]] - clock.interceptMs[clock.offsetSegment] : 0.0;
        for (std::uint32_t i = epoch.begin; i < epoch.end; ++i) {
            const TimedLine& line = table.lines[i];
            const double value = lineOffsetMs(line) - clock.slope * (line.leading - clock.originPc) - stepsMs;
            offsets.byTag[line.tag].push_back(value);
            const std::size_t position = i - epoch.begin;
            if (offsets.byPosition.size() <= position) {
                offsets.byPosition.resize(position + 1);
            }
            offsets.byPosition[position].push_back(value);
        }
    }
    return offsets;
}

} // namespace

SentenceFigures sentenceStatistics(const std::vector<TagCount>& tags, const EpochTable& epochs,
                                   const ClockSummary& clock, const FitByEpoch& byEpoch)
{
    SentenceFigures figures;
    LineOffsets offsets = lineOffsets(tags.size(), epochs, clock, byEpoch);
    for (std::size_t t = 0; t < tags.size(); ++t) {
        SentenceStats stats;
        stats.tag = tags[t].tag;
        stats.tagIndex = t;
        stats.lines = tags[t].lines;
        stats.timed = epochs.timedTag[t];
        stats.firstInEpoch = offsets.firsts[t];
        if (stats.timed) {
            stats.offsets = summarize(offsets.byTag[t]);
        }
        figures.sentences.push_back(stats);
        std::vector<double>().swap(offsets.byTag[t]);
    }
    std::stable_sort(figures.sentences.begin(), figures.sentences.end(),
                     [](const SentenceStats& a, const SentenceStats& b) { return a.lines > b.lines; });
    for (std::size_t p = 0; p < offsets.byPosition.size(); ++p) {
        PositionStats stats;
        stats.position = p + 1;
        stats.lines = offsets.byPosition[p].size();
        stats.medianMs = quantile(offsets.byPosition[p], 0.5);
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
