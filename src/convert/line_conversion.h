#pragma once

#include "parse/log_line_parser.h"
#include "parse/sentence_fields.h"
#include "format/table_format.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// One log line to its table row ("%12.3f %12.3f\n"), the record updated as
// parseLogLine updates it. Each writer returns the row's length; `row` must
// have room for kMaxTableLineLength.

// The dominant shape of a line lies in its first kTimeLineBytes bytes.
inline constexpr std::size_t kTimeLineBytes = 41;

// The last text a column of the general path wrote, by the bits of its
// value: a line that leaves a value as it was (no number in front, a
// pattern that stops before the time) writes the same text again, and most
// lines of real logs do so for one column or both. A text longer than
// kColumnTextBytes is not kept.
inline constexpr std::size_t kColumnTextBytes = 24;
struct ColumnText {
    std::uint64_t bits = 0;
    std::size_t length = 0; // 0: nothing kept
    char text[kColumnTextBytes] = {};
};

// formatFixed3 of the value, kept in `kept` if it fits.
char* writeAndKeepColumn(const TypedNumber& typed, double value, ColumnText& kept, char* out);

// formatFixed3 of the value, from `kept` where it holds the text of the
// same bits; `out` must have room for kMaxFixedValueLength.
inline char* writeColumn(const TypedNumber& typed, double value, ColumnText& kept, char* out)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    if (bits == kept.bits && kept.length != 0) {
        std::memcpy(out, kept.text, kColumnTextBytes); // past the text: overwritten by the rest of the row
        return out + kept.length;
    }
    return writeAndKeepColumn(typed, value, kept, out);
}

// The record carried from line to line. After a line of the dominant shape
// the record is not filled at once: the line's first bytes are kept, and
// settleFields fills the record from them when a later line needs it.
struct ConversionState {
    SentenceFields fields;
    bool pending = false;
    char pendingLine[kTimeLineBytes] = {};
    // The last hhmmss written (its six characters, 0 for none) and its
    // whole seconds as the row's text.
    std::uint64_t lastClock = 0;
    std::uint64_t lastClockText = 0;
    ColumnText leadingText;
    ColumnText secondsText;
};

// A line of the dominant shape (a PC timestamp, a '$' tag, hhmmss.s) from
// its bytes straight to the row. Returns 0, leaving `state` untouched, for
// any line it declines.
std::size_t convertTimeLineFast(std::string_view line, ConversionState& state, char* row);

// Fills the record from the kept line, if there is one.
void settleFields(ConversionState& state);

// The definition: sscanf and the plain formatter.
std::size_t convertLineReference(std::string_view line, SentenceFields& fields, char* row);

// Whether "%lf" stops at a line's first byte without reading anything: a
// byte that is neither skipped (whitespace, the comma that becomes a space)
// nor can begin a number (a digit, a sign, a point, the i or n of inf or
// nan). A NUL ends the text there, which stores nothing either. Lines of
// captures logged without a timestamp ('$', '!') and binary junk are such
// lines: the record keeps all its values, and the row is the one the
// record gives.
inline bool storesNothing(char first)
{
    static constexpr auto kMayRead = [] {
        std::array<bool, 256> table{};
        for (const char c : {' ', '\t', '\n', '\v', '\f', '\r', ',', '+', '-', '.', 'i', 'I', 'n', 'N'}) {
            table[static_cast<unsigned char>(c)] = true;
        }
        for (char c = '0'; c <= '9'; ++c) {
            table[static_cast<unsigned char>(c)] = true;
        }
        return table;
    }();
    return !kMayRead[static_cast<unsigned char>(first)];
}

inline std::size_t convertLine(std::string_view line, ConversionState& state, char* row)
{
    if (const std::size_t length = convertTimeLineFast(line, state, row); length != 0) {
        return length;
    }
    settleFields(state);
    TypedLine typed;
    if (line.empty() || !storesNothing(line.front())) {
        parseLogLine(line, state.fields, typed);
    } else {
        state.fields.secondsOfDay = computeSecondsOfDay(state.fields); // as every parse does
    }
    // formatTableLine, each column through its kept text.
    char* end = writeColumn(typed.leadingValue, state.fields.leadingValue, state.leadingText, row);
    *end++ = ' ';
    end = writeColumn(typed.secondsOfDay, state.fields.secondsOfDay, state.secondsText, end);
    *end++ = '\n';
    return static_cast<std::size_t>(end - row);
}
