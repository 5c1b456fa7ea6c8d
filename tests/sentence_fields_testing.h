#pragma once

// The record a line finds when it is parsed, and the comparison of two
// records, for every test that runs a parser.
#include "sentence_fields.h"

#include <cstdio>
#include <cstring>

// What the line before left in the record; a line that does not reach a
// field must leave these.
inline constexpr double kPrevLeading = 7.0;
inline constexpr const char* kPrevTag = "$PREV";
inline constexpr int kPrevHours = 1;
inline constexpr int kPrevMinutes = 2;
inline constexpr double kPrevSeconds = 3.5;

// secondsOfDay is off on purpose: every parse must compute it anew.
inline SentenceFields previousRecord()
{
    SentenceFields fields;
    fields.leadingValue = kPrevLeading;
    std::snprintf(fields.tag, sizeof fields.tag, "%s", kPrevTag);
    fields.hours = kPrevHours;
    fields.minutes = kPrevMinutes;
    fields.seconds = kPrevSeconds;
    fields.secondsOfDay = -1.0;
    return fields;
}

// Bit for bit: a NaN's sign and payload and the sign of a zero count.
inline bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

inline bool sameRecord(const SentenceFields& a, const SentenceFields& b)
{
    return sameBits(a.leadingValue, b.leadingValue) && std::strcmp(a.tag, b.tag) == 0 && a.hours == b.hours &&
           a.minutes == b.minutes && sameBits(a.seconds, b.seconds) && sameBits(a.secondsOfDay, b.secondsOfDay);
}
