/*
 * Turns a log survey into a finished report by passing one epoch table through a fixed chain of
 * steps. The clock is fitted first, because the time span, sentence figures, Allan deviation,
 * refclock advice and fitted stretches all read its summary or its per-epoch marks. Those marks
 * are indexed like the epoch table, so both must come from the same build.
 */
#include "report/analysis/analyse.h"

#include "report/analysis/allan.h"
#include "report/analysis/clock_figures.h"
#include "report/analysis/clock_fit.h"
#include "report/analysis/epochs.h"
#include "report/analysis/picture.h"
#include "report/analysis/refclock.h"
#include "report/analysis/sentence_stats.h"
#include "report/analysis/set_aside.h"
#include "report/analysis/steps.h"

#include <algorithm>
#include <utility>

namespace {

// The UTC seconds of the first and last epoch kept in the fit, or of all
// epochs where there is no fit.
void timeSpan(const EpochTable& epochs, const FittedClock& clock, Report& report)
{
    if (clock.summary.valid) {
        const std::vector<bool>& kept = clock.byEpoch.kept;
        const auto first = std::find(kept.begin(), kept.end(), true);
        if (first != kept.end()) {
            // Searching from the back finds the last kept epoch. With kept = {0, 1, 1, 0}, `last`
            // is one place past rbegin, so rend - last is 3 and the index is 2.
            const auto last = std::find(kept.rbegin(), kept.rend(), true);
            report.firstSecond = epochs.epoch(static_cast<std::size_t>(first - kept.begin())).second;
            report.lastSecond = epochs.epoch(static_cast<std::size_t>(kept.rend() - last) - 1).second;
        }
    } else if (!epochs.empty()) {
        report.firstSecond = epochs.epoch(0).second;
        report.lastSecond = epochs.epoch(epochs.size() - 1).second;
    }
    report.spanS = static_cast<double>(report.lastSecond - report.firstSecond);
}

// The steps, the line fitted through them, what it sets aside and the
// clock's figures; what they work with goes when they are done.
FittedClock fitClock(const EpochTable& epochs)
{
    const OffsetSeries series(epochs);
    const StepwiseFit throughAll = fitThroughSteps(series, findSteps(series));
    const SetAside aside = setAside(series, throughAll);
    return clockFigures(series, throughAll, aside, epochs.firstTimedPc, epochInterval(epochs));
}

} // namespace

Report analyseSurvey(LogSurvey survey, bool picture)
{
    Report report;
    report.table = survey.table;
    report.lines = survey.lines;
    report.epochCap = LogSurvey::kLinesPerEpoch;
    report.linesPastEpochCap = survey.linesPastEpochCap;
    report.unusableLeading = survey.unusableLeading;

    // survey.timed is moved from here, so later steps take timed lines from `epochs`; tags and
    // table stay readable in the survey.
    const EpochTable epochs = buildEpochs(survey.tags, survey.table, std::move(survey.timed));
    report.timedLines = epochs.lines.size();
    report.epochs = epochs.size();

    const FittedClock clock = fitClock(epochs);
    report.clock = clock.summary;
    timeSpan(epochs, clock, report);

    SentenceFigures figures = sentenceStatistics(survey.tags, epochs, clock.summary, clock.byEpoch);
    report.sentences = std::move(figures.sentences);
    report.positions = std::move(figures.positions);
    // Added before the refclock advice and the plot points, which both read report.sentences.
    addCountRows(report.sentences, survey.untaggedLines, survey.otherTagLines);

    // Comes back empty without a valid fit or with fewer than three epochs.
    report.adev = allanDeviation(epochs, clock.summary, clock.byEpoch.kept);
    report.refclock = refclockAdvice(clock.summary, report.sentences, epochs, clock.byEpoch);
    if (picture) {
        report.plotPoints = plotPoints(epochs, report.sentences, clock.summary.originPc);
    }
    report.stretches = fitStretches(epochs, clock.summary, clock.byEpoch);
    return report;
}
