#include "report/analysis/epochs.h"

#include <algorithm>

double lineOffsetMs(const TimedLine& line)
{
    return 1000.0 * ((line.leading - static_cast<double>(line.second)) - static_cast<double>(line.fraction));
}

EpochTable buildEpochs(LogSurvey& survey)
{
    compactTimedLines(survey);
    EpochTable table;
    table.timedTag.resize(survey.tags.size());
    for (std::size_t i = 0; i < survey.tags.size(); ++i) {
        const TagCount& tag = survey.tags[i];
        // A table has no types: its rows with a time of day are all used.
        table.timedTag[i] = tag.validTime > 0 && (survey.table || tag.validTime * 10 >= tag.lines * 9);
    }
    std::uint64_t firstLine = 0;
    for (std::size_t i = 0; i < survey.tags.size(); ++i) {
        const TagCount& tag = survey.tags[i];
        if (table.timedTag[i] && tag.firstTimedLine > 0 && (firstLine == 0 || tag.firstTimedLine < firstLine)) {
            firstLine = tag.firstTimedLine;
            table.firstTimedPc = tag.firstTimedPc;
        }
    }
    std::vector<TimedLine>& timed = survey.timed;
    // Lines of untimed types take no part: they go, and each second's lines
    // are ordered by leading number.
    std::size_t kept = 0;
    for (const TimedLine& line : timed) {
        if (table.timedTag[line.tag]) {
            timed[kept++] = line;
        }
    }
    timed.resize(kept);
    table.timedLines = kept;
    for (std::size_t begin = 0; begin < timed.size();) {
        std::size_t end = begin + 1;
        while (end < timed.size() && timed[end].second == timed[begin].second) {
            ++end;
        }
        const auto first = timed.begin() + static_cast<std::ptrdiff_t>(begin);
        const auto last = timed.begin() + static_cast<std::ptrdiff_t>(end);
        std::stable_sort(first, last, [](const TimedLine& a, const TimedLine& b) { return a.leading < b.leading; });
        table.epochs.push_back(Epoch{timed[begin].second, timed[begin].leading, lineOffsetMs(timed[begin]),
                                     static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end)});
        begin = end;
    }
    return table;
}
