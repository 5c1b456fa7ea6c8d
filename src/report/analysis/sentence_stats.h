#pragma once

#include "report/analysis/clock_figures.h"
#include "report/analysis/epochs.h"
#include "report/reading/log_survey.h"

#include <cstdint>
#include <string>
#include <vector>

// Offsets with the drift and the steps removed: offset - slope * (leading -
// fit origin) - (its stretch's intercept - that of the offset's stretch).
struct OffsetSummary {
    double medianMs = 0.0;
    double iqrMs = 0.0;
    double p05Ms = 0.0;
    double p95Ms = 0.0;
};

struct SentenceStats {
    std::string tag;          // bytes as read
    std::size_t tagIndex = 0; // into LogSurvey::tags
    bool isTag = true;        // false: the lines without a tag, or the tags past the limit
    std::string label;        // for those: what they are
    std::uint64_t lines = 0;
    bool timed = false;
    std::uint64_t firstInEpoch = 0;
    OffsetSummary offsets; // timed types only
};

struct PositionStats {
    std::size_t position = 0; // 1: the first line of its epoch
    std::uint64_t lines = 0;
    double medianMs = 0.0;
};

struct SentenceFigures {
    std::vector<SentenceStats> sentences; // most lines first, the order of the log among equals
    std::vector<PositionStats> positions;
};

// Per tag and per position in the burst, from the lines of the epochs.
SentenceFigures sentenceStatistics(const std::vector<TagCount>& tags, const EpochTable& epochs,
                                   const ClockSummary& clock, const FitByEpoch& byEpoch);

// The lines without a tag of their own, as rows of counts alone after the
// tags' rows.
void addCountRows(std::vector<SentenceStats>& sentences, std::uint64_t untaggedLines, std::uint64_t otherTagLines);
