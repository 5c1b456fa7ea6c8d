#pragma once

#include "parse/sentence_fields.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// One log line to its table row ("%12.3f %12.3f\n"), with the record of
// fields carried from line to line updated as sscanf updates it. Every
// writer returns the row's length; `row` must have room for
// kMaxTableLineLength (table_format.h).

// The common line shape (a PC timestamp, a '$' tag, hhmmss.s) lies in a
// line's first kTimeLineBytes bytes.
inline constexpr std::size_t kTimeLineBytes = 41;

// What the conversion carries from one line to the next. Only the line
// converter reads it: after a line of the common shape the record is not
// filled at once (most lines never need it); the line's first bytes are
// kept instead and read into the record when a later line needs it.
class ConversionState {
public:
    ConversionState() = default;
    explicit ConversionState(const SentenceFields& record) : fields_(record) {}

    // The record as the reference path would have left it.
    const SentenceFields& record();

private:
    friend std::size_t convertLine(std::string_view line, ConversionState& state, char* row);
    friend std::size_t convertTimeLineFast(std::string_view line, ConversionState& state, char* row);

    // Fills the record from the kept line, if there is one.
    SentenceFields& currentRecord();

    SentenceFields fields_;
    bool pending_ = false;
    char pendingLine_[kTimeLineBytes] = {};
    // The last hhmmss written (its six characters, 0 for none) and its
    // whole seconds as the row's text.
    std::uint64_t lastClock_ = 0;
    std::uint64_t lastClockText_ = 0;
};

// Every line, by the fastest path that takes it:
// 1. the common shape from its bytes straight to the row
//    (convertTimeLineFast);
// 2. otherwise the fast parser (parseLogLineFast), and sscanf for a line
//    it declines (parseLogLineReference);
// 3. then each value from its digits as typed (formatFixed3TypedFast), from
//    its binary value in integer arithmetic (formatFixed3Fast) where the
//    digits do not do, and by snprintf (formatFixed3Reference) where
//    neither does.
std::size_t convertLine(std::string_view line, ConversionState& state, char* row);

// Step 1 alone. Returns 0 (declined), leaving `state` untouched, for any
// line not of the common shape.
std::size_t convertTimeLineFast(std::string_view line, ConversionState& state, char* row);

// The definition: sscanf and the plain formatter.
std::size_t convertLineReference(std::string_view line, SentenceFields& fields, char* row);
