#pragma once

#include "report/analysis/clock_figures.h"
#include "report/analysis/epochs.h"
#include "report/analysis/sentence_stats.h"

#include <cstdint>
#include <vector>

// What the picture draws: a thinned sample of every timed type's offsets,
// and the fit's stretches between steps.
struct PlotPoint {
    double sincePc; // s after the fit's origin
    double offsetMs;
    std::uint16_t tag;
};

struct FitStretch {
    double fromPc; // s after the fit's origin
    double toPc;
    double interceptMs;
};

// At most some 20,000 points a timed type, in the epochs' order.
std::vector<PlotPoint> plotPoints(const EpochTable& epochs, const std::vector<SentenceStats>& sentences,
                                  double originPc);

// The fit line runs over the epochs it was fitted through; a stretch with
// none kept has no line. None where the fit is not valid.
std::vector<FitStretch> fitStretches(const EpochTable& epochs, const ClockSummary& clock, const FitByEpoch& byEpoch);
