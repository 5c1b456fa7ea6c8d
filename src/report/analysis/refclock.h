#pragma once

#include "report/analysis/clock_figures.h"
#include "report/analysis/epochs.h"
#include "report/analysis/sentence_stats.h"

#include <string>
#include <vector>

// What a refclock that times itself from the first line of each epoch
// needs as its offset: how late that line comes, in s. chrony's refclock
// `offset` and ntpd's `time1` are both positive for a sentence that comes
// late (the amount subtracted from the time the daemon stamped it).
struct RefclockAdvice {
    bool valid = false;
    std::string tag;      // the type that is most often first in its epoch
    double offsetS = 0.0; // rounded to ms
    std::string chrony;
    std::string ntpd;
    bool unsynchronised = false; // |drift| > 1 ppm and told from noise: the value holds for the first line only
    bool driftUnknown = false;   // the log too short to tell a drift of 1 ppm from noise
    // With steps in the log the value holds for one stretch between them:
    // that of the offset, whose first lines kept run from..to (PC).
    std::size_t steps = 0;
    double stretchFromPc = 0.0;
    double stretchToPc = 0.0;
};

// From the timed type most often first in its epoch; with the stretch of
// the offset, where the log has steps.
RefclockAdvice refclockAdvice(const ClockSummary& clock, const std::vector<SentenceStats>& sentences,
                              const EpochTable& epochs, const FitByEpoch& byEpoch);
