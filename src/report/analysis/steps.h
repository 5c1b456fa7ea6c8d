#pragma once

#include "report/analysis/epochs.h"

#include <cstddef>
#include <vector>

// Where the first lines' offset changes for good, far more than its jitter:
// a PC clock stepped, a receiver slipping or repeating a second.
//
// `series`: the first lines' offsets (ms) against their leading numbers
// (s, relative), in epoch order. Returns the indexes i where a step lies
// between epoch i-1 and i. Its work space is a value a pair of epochs
// (for the quantiles) and a few windows; the levels and their medians are
// made from the series as the scan reaches them.
//
// The offsets, less a provisional drift (the median slope of pairs
// kStepWindow * 4 epochs apart), are compared by the medians of the
// kStepWindow epochs before and after each point: an isolated outlier moves
// neither median, and a step shows as a plateau at its size. A plateau
// above the threshold (kStepFactor times the interquartile range of the
// jitter, at least 4 ms) is a candidate; it lies at the split that fits the
// two medians best (least absolute deviations). It is a step when it lasts
// (the medians of kLastingWindow epochs either side differ by more than the
// threshold) and is sudden (at least kSuddenShare of that change within
// kStepWindow epochs of the split, which a slew is not), and that change is
// more than kScatterFactor times the interquartile range of either side's
// epochs (a latency flipping between two values is not). The fit may still
// drop a step that fits to nothing (fitThroughSteps).
std::vector<std::size_t> findSteps(const OffsetSeries& series);

inline constexpr std::size_t kStepWindow = 8;
inline constexpr double kMinimumStepMs = 4.0;
inline constexpr double kStepFactor = 5.0;
inline constexpr std::size_t kLastingWindow = 32;
inline constexpr double kSuddenShare = 0.6;
inline constexpr double kScatterFactor = 3.0;
