/*
 * Turns a valid fit into configuration lines for chrony and ntpd, and names the timed tag with the
 * highest firstInEpoch; with no such tag the advice stays invalid.
 */
#include "report/refclock.h"

#include <cmath>
#include <cstdio>

RefclockAdvice refclockAdvice(const ClockFit& fit, const std::vector<SentenceStats>& sentences)
{
    RefclockAdvice advice;
    if (!fit.valid) {
        return advice;
    }
    const SentenceStats* best = nullptr;
    for (const SentenceStats& s : sentences) {
        // Strictly greater, so a tie keeps the earlier sentence.
        if (s.isTag && s.timed && (best == nullptr || s.firstInEpoch > best->firstInEpoch)) {
            best = &s;
        }
    }
    if (best == nullptr) {
        return advice;
    }
    advice.valid = true;
    advice.tag = best->tag;
    // Whole ms first, then seconds: 127.6 gives 0.128, and -0.3 gives a negative zero.
    advice.offsetS = std::round(fit.offsetMs) / 1000.0;
    if (advice.offsetS == 0.0) {
        advice.offsetS = 0.0; // no "-0.000"
    }
    char text[160];
    std::snprintf(text, sizeof text, "refclock SHM 0 refid NMEA offset %.3f", advice.offsetS);
    advice.chrony = text;
    std::snprintf(text, sizeof text, "fudge 127.127.28.0 time1 %.3f refid NMEA", advice.offsetS);
    advice.ntpd = text;
    advice.unsynchronised = std::fabs(fit.driftPpm) > 1.0;
    return advice;
}
