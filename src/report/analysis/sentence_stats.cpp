#include "report/analysis/sentence_stats.h"

#include "report/analysis/quantiles.h"

#include <algorithm>
#include <utility>

namespace {

OffsetSummary summarize(std::vector<double>& values)
{
    OffsetSummary summary;
    summary.medianMs = quantile(values, 0.5);
    summary.iqrMs = quantile(values, 0.75) - quantile(values, 0.25);
    summary.p05Ms = quantile(values, 0.05);
    summary.p95Ms = quantile(values, 0.95);
    return summary;
}

} // namespace

void sentenceStatistics(const LogSurvey& survey, const EpochTable& table, const ClockFit& fit,
                        std::vector<SentenceStats>& sentences, std::vector<PositionStats>& positions)
{
    const std::size_t tags = survey.tags.size();
    std::vector<std::vector<double>> byTag(tags);
    std::vector<std::vector<double>> byPosition;
    std::vector<std::uint64_t> firsts(tags, 0);
    for (std::size_t e = 0; e < table.epochs.size(); ++e) {
        const Epoch& epoch = table.epochs[e];
        ++firsts[survey.timed[epoch.begin].tag];
        // Each stretch's lines are measured from its own level, brought to
        // that of the stretch the offset is taken on: the spread of a type
        // is its jitter, not the steps.
        const double stepsMs =
            fit.valid ? fit.interceptMs[fit.segmentOf[e]] - fit.interceptMs[fit.offsetSegment] : 0.0;
        for (std::uint32_t i = epoch.begin; i < epoch.end; ++i) {
            const TimedLine& line = survey.timed[i];
            const double value = lineOffsetMs(line) - fit.slope * (line.leading - fit.originPc) - stepsMs;
            byTag[line.tag].push_back(value);
            const std::size_t position = i - epoch.begin;
            if (byPosition.size() <= position) {
                byPosition.resize(position + 1);
            }
            byPosition[position].push_back(value);
        }
    }
    for (std::size_t t = 0; t < tags; ++t) {
        SentenceStats stats;
        stats.tag = survey.tags[t].tag;
        stats.tagIndex = t;
        stats.lines = survey.tags[t].lines;
        stats.timed = table.timedTag[t];
        stats.firstInEpoch = firsts[t];
        if (stats.timed) {
            stats.offsets = summarize(byTag[t]);
        }
        sentences.push_back(stats);
        std::vector<double>().swap(byTag[t]);
    }
    // Most lines first; the order of the log among equals.
    std::stable_sort(sentences.begin(), sentences.end(),
                     [](const SentenceStats& a, const SentenceStats& b) { return a.lines > b.lines; });
    // The lines without a tag of their own, as rows of counts alone.
    for (const auto& [label, lines] : {std::pair{"no tag", survey.untaggedLines},
                                       std::pair{"other tags", survey.otherTagLines}}) {
        if (lines > 0) {
            SentenceStats group;
            group.isTag = false;
            group.label = label;
            group.lines = lines;
            sentences.push_back(group);
        }
    }
    for (std::size_t p = 0; p < byPosition.size(); ++p) {
        PositionStats stats;
        stats.position = p + 1;
        stats.lines = byPosition[p].size();
        stats.medianMs = quantile(byPosition[p], 0.5);
        positions.push_back(stats);
    }
}
