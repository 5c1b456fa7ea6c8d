#pragma once

#include "parse/sentence_fields.h"
#include "common/typed_line.h"

#include <cstdint>
#include <string_view>

// A log line as read: no line feed but, possibly, one at its very end. A NUL
// byte ends the text of the line. Fields the pattern "%lf %s %2d%2d%6lf"
// does not reach keep their values; secondsOfDay is recomputed every time.
// Both %lf read NAN(n-char-sequence) by the C standard's rule
// (not_a_number.h), whichever C library runs; all else as glibc reads it.

// Turns every ',' into ' ' up to the first line feed or the terminator.
void replaceFieldSeparators(char* text);

// The common shapes of a line, exactly as the reference reads them. Returns
// false, leaving `fields` untouched, for anything else.
// `typed` gets the table line's two values as typed, where they are plain
// decimals; both are marked invalid first.
bool parseLogLineFast(std::string_view line, SentenceFields& fields, TypedLine& typed);

// The same, and where in `line` the tag was read: the whole field, of
// which the record keeps the first kTagCapacity bytes, so that a caller can
// read on from its end without splitting the line again. Empty where the
// line stored no tag or the parser declined it.
bool parseLogLineFast(std::string_view line, SentenceFields& fields, TypedLine& typed, std::string_view& tagRead);

// The pattern's last three conversions, " %2d%2d%6lf", as the fast parser
// runs them after the tag.
struct TimeOfDayFields {
    std::int32_t hours = 0;
    std::int32_t minutes = 0;
    double seconds = 0.0;
    TypedNumber typedSeconds;
    int stored = 0; // how many of the three sscanf stores, in order
};

// Runs them on `rest`, the text after the tag's separator, exactly as
// parseLogLineFast does on a line whose number and tag end there: false
// (declined) where it would decline the line.
bool scanTimeOfDayFast(std::string_view rest, TimeOfDayFields& time);

// Stores the values scanTimeOfDayFast read into the record and recomputes
// secondsOfDay, as parseLogLineFast does; `typedSecondsOfDay` as there.
void storeTimeOfDay(const TimeOfDayFields& time, SentenceFields& fields, TypedNumber& typedSecondsOfDay);

// Through the C library's sscanf, a conversion at a time, NAN(...) read by
// the standard rule: the definition of what a line means, and the path for
// every line the fast parser declines.
void parseLogLineReference(std::string_view line, SentenceFields& fields);

inline void parseLogLine(std::string_view line, SentenceFields& fields, TypedLine& typed)
{
    if (!parseLogLineFast(line, fields, typed)) {
        parseLogLineReference(line, fields);
    }
}

inline void parseLogLine(std::string_view line, SentenceFields& fields)
{
    TypedLine unused;
    parseLogLine(line, fields, unused);
}
