#pragma once

// The record a line finds when it is parsed, the comparison of two
// records, and the table line made of a record, for every test that runs a
// parser.
#include "parse/sentence_fields.h"
#include "format/table_format.h"
#include "common/typed_line.h"

#include <cstdio>
#include <cstring>
#include <string>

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
inline bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

inline bool sameRecord(const SentenceFields& a, const SentenceFields& b)
{
    return sameBits(a.leadingValue, b.leadingValue) && std::strcmp(a.tag, b.tag) == 0 && a.hours == b.hours &&
           a.minutes == b.minutes && sameBits(a.seconds, b.seconds) && sameBits(a.secondsOfDay, b.secondsOfDay);
}

// The table line as the conversion writes it after the parser: from the
// typed digits where the fast parser has them.
inline std::string tableLine(const SentenceFields& fields, const TypedLine& typed)
{
    char line[kMaxTableLineLength];
    return {line, formatTableLineFast(typed, fields.leadingValue, fields.secondsOfDay, line)};
}

// The table line by the reference formatter alone.
inline std::string referenceTableLine(const SentenceFields& fields)
{
    char line[kMaxTableLineLength];
    return {line, formatTableLineReference(fields.leadingValue, fields.secondsOfDay, line)};
}
