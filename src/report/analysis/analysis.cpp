/*
 * Builds a report from a log survey: timed lines are grouped into epochs, a clock line is fitted
 * through these, and the remaining figures are derived from both. The fit's kept and segmentOf are
 * indexed like the epoch table, so one index serves all three. Epochs hold index ranges into
 * survey.timed, which must keep its order until the plot points are taken.
 */
#include "report/analysis/report.h"

#include "report/analysis/epochs.h"
#include "report/reading/log_survey.h"

#include <algorithm>
#include <iterator>
#include <limits>

Report analyseSurvey(LogSurvey& survey)
{
    Report report;
    report.table = survey.table;
    report.lines = survey.lines;
    report.linesPastEpochCap = survey.linesPastEpochCap;
    report.unusableLeading = survey.unusableLeading;
    EpochTable table = buildEpochs(survey);
    report.timedLines = table.timedLines;
    report.epochs = table.epochs.size();
    report.clock = fitClock(table.epochs, table.firstTimedPc);
    if (report.clock.valid) {
        bool any = false;
        for (std::size_t i = 0; i < table.epochs.size(); ++i) {
            if (report.clock.kept[i]) {
                // The first kept epoch fixes the start, while the end is overwritten by each later
                // one, so a single pass finds both.
                report.firstSecond = any ? report.firstSecond : table.epochs[i].second;
                report.lastSecond = table.epochs[i].second;
                any = true;
            }
        }
    } else if (!table.epochs.empty()) {
        report.firstSecond = table.epochs.front().second;
        report.lastSecond = table.epochs.back().second;
    }
    report.spanS = static_cast<double>(report.lastSecond - report.firstSecond);
    sentenceStatistics(survey, table, report.clock, report.sentences, report.positions);
    report.adev = allanDeviation(table.epochs, report.clock);
    report.refclock = refclockAdvice(report.clock, report.sentences);
    if (report.refclock.valid) {
        RefclockAdvice& advice = report.refclock;
        advice.steps = report.clock.steps.size();
        bool any = false;
        for (std::size_t i = 0; i < table.epochs.size(); ++i) {
            // Only the stretch whose intercept gives the reported offset counts; its ends stay
            // absolute PC times, not relative to originPc.
            if (report.clock.kept[i] && report.clock.segmentOf[i] == report.clock.offsetSegment) {
                advice.stretchFromPc = any ? advice.stretchFromPc : table.epochs[i].leading;
                advice.stretchToPc = table.epochs[i].leading;
                any = true;
            }
        }
    }

    // At most some 20,000 points a type: a picture shows no more.
    constexpr std::uint64_t kPointsPerType = 20000;
    // A stride of 1 draws every line and keeps the modulo below from dividing by zero for tags
    // without a timed row.
    std::vector<std::uint64_t> stride(survey.tags.size(), 1);
    std::vector<std::uint64_t> seen(survey.tags.size(), 0);
    for (const SentenceStats& s : report.sentences) {
        if (s.isTag && s.timed) {
            // Rounded up so that the cap holds: 45,000 lines give 64,999 / 20,000 = 3, hence
            // 15,000 points, where rounding down would give 2 and 22,500.
            stride[s.tagIndex] = std::max<std::uint64_t>(1, (s.lines + kPointsPerType - 1) / kPointsPerType);
        }
    }
    for (const Epoch& epoch : table.epochs) {
        for (std::uint32_t i = epoch.begin; i < epoch.end; ++i) {
            const TimedLine& line = survey.timed[i];
            if (seen[line.tag]++ % stride[line.tag] == 0) {
                report.plotPoints.push_back(
                    Report::PlotPoint{line.leading - report.clock.originPc, lineOffsetMs(line), line.tag});
            }
        }
    }
    const ClockFit& fit = report.clock;
    if (fit.valid) {
        // The fit line runs over the epochs it was fitted through; a
        // stretch with none kept has no line.
        constexpr double kNone = std::numeric_limits<double>::infinity();
        // Each range starts inverted, from +infinity to -infinity, so the first kept epoch sets
        // both ends.
        std::vector<Report::FitStretch> bySegment(fit.interceptMs.size());
        std::transform(fit.interceptMs.begin(), fit.interceptMs.end(), bySegment.begin(),
                       [](double intercept) { return Report::FitStretch{kNone, -kNone, intercept}; });
        for (std::size_t i = 0; i < table.epochs.size(); ++i) {
            if (fit.kept[i]) {
                const double at = table.epochs[i].leading - fit.originPc;
                Report::FitStretch& stretch = bySegment[fit.segmentOf[i]];
                stretch.fromPc = std::min(stretch.fromPc, at);
                stretch.toPc = std::max(stretch.toPc, at);
            }
        }
        // A range still inverted had no kept epoch and is dropped; a single kept epoch gives equal
        // ends and stays.
        std::copy_if(bySegment.begin(), bySegment.end(), std::back_inserter(report.stretches),
                     [](const Report::FitStretch& stretch) { return stretch.fromPc <= stretch.toPc; });
    }
    return report;
}
