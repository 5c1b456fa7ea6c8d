/*
 * Turns the fitted clock into refclock settings for chrony and ntpd. refclockAdvice picks the
 * sentence type, writes the rounded offset into both texts, weighs the drift against its standard
 * error, and has offsetStretch find the times between which the offset was fitted. If the fit is
 * not valid or no type is timed, the advice stays invalid.
 */
#include "report/analysis/refclock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The PC times of the first and last epochs kept on the offset's stretch.
void offsetStretch(const ClockSummary& clock, const EpochTable& epochs, const FitByEpoch& byEpoch,
                   RefclockAdvice& advice)
{
    const std::size_t s = clock.offsetSegment;
    std::size_t from = byEpoch.stretches.bounds[s];
    std::size_t to = byEpoch.stretches.bounds[s + 1];
    // Trims epochs not kept from both ends; those between kept ones stay inside the range. If none
    // is kept, from meets to and the advice keeps its zeros.
    while (from < to && !byEpoch.kept[from]) {
        ++from;
    }
    while (to > from && !byEpoch.kept[to - 1]) {
        --to;
    }
    if (from < to) {
        advice.stretchFromPc = epochs.leading(from);
        advice.stretchToPc = epochs.leading(to - 1);
    }
}

} // namespace

RefclockAdvice refclockAdvice(const ClockSummary& clock, const std::vector<SentenceStats>& sentences,
                              const EpochTable& epochs, const FitByEpoch& byEpoch)
{
    RefclockAdvice advice;
    if (!clock.valid) {
        return advice;
    }
    // The timed type most often first; the earliest listed among equals.
    const auto score = [](const SentenceStats& s) { return s.isTag && s.timed ? s.firstInEpoch + 1 : 0; };
    // The + 1 in score puts a timed type that is never first above the 0 of the types ruled out.
    // max_element returns the first of equals.
    const auto best = std::max_element(sentences.begin(), sentences.end(),
                                       [&](const SentenceStats& a, const SentenceStats& b) {
                                           return score(a) < score(b);
                                       });
    if (best == sentences.end() || score(*best) == 0) {
        return advice;
    }
    advice.valid = true;
    advice.tag = best->tag;
    // Adding 0.0 turns -0 into 0: no "-0.000".
    advice.offsetS = std::round(clock.offsetMs) / 1000.0 + 0.0;
    char text[160];
    (void)std::snprintf(text, sizeof text, "refclock SHM 0 refid NMEA offset %.3f", advice.offsetS);
    advice.chrony = text;
    (void)std::snprintf(text, sizeof text, "fudge 127.127.28.0 time1 %.3f refid NMEA", advice.offsetS);
    advice.ntpd = text;
    // A drift within three standard errors of none is noise, not a drift.
    const bool measured = std::fabs(clock.driftPpm) > 3.0 * clock.driftUncertaintyPpm;
    // A drift of 2 ppm counts with an uncertainty of 0.5, as 2 > 1.5. With an uncertainty of 1 it
    // does not, as 2 < 3, and driftUnknown is set instead.
    advice.unsynchronised = std::fabs(clock.driftPpm) > 1.0 && measured;
    advice.driftUnknown = !advice.unsynchronised && 3.0 * clock.driftUncertaintyPpm > 1.0;
    advice.steps = clock.steps.size();
    offsetStretch(clock, epochs, byEpoch, advice);
    return advice;
}
