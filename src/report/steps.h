#pragma once

#include <cstddef>
#include <vector>

// Where the first lines' offset changes for good, far more than its jitter:
// a PC clock stepped, a receiver slipping or repeating a second.
//
// `x` the leading numbers (s, relative), `y` the offsets (ms), in epoch
// order. Returns the indexes i where a step lies between epoch i-1 and i.
//
// The offsets, less a provisional drift (the median slope of pairs
// kWindow*4 epochs apart), are compared by the medians of the kWindow epochs
// before and after each point: an isolated outlier moves neither median,
// and a step shows as a plateau at its size. A plateau above the threshold
// (10 times the interquartile range of the jitter, at least 4 ms) is one
// step; it lies at the split that fits the two medians best (least absolute
// deviations).
std::vector<std::size_t> findSteps(const std::vector<double>& x, const std::vector<double>& y);

inline constexpr std::size_t kStepWindow = 8;
inline constexpr double kMinimumStepMs = 4.0;
