#pragma once

#include "convert/conversion_state.h"
#include "parse/sentence_fields.h"
#include "common/arithmetic.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

// One log line to its table row ("%12.3f %12.3f\n"), with the record of
// fields carried from line to line updated as sscanf updates it. Every
// writer returns the row's length; `row` must have room for
// kMaxTableLineLength (table_format.h).

// Every line, by the fastest path that takes it (line_conversion_fast.cpp
// has each path's contract):
// 1. the common shape from its bytes straight to the row (writeTimeLine);
// 2. any other line that begins with the common shape's timestamp and a
//    short tag: the rest of the pattern read from the tag on
//    (convertStampedLine);
// 3. otherwise a line that stores nothing (storesNothing) leaves the
//    record as it is, and its row is the last row, kept where it fits;
// 4. any other line (convertGeneralLine) goes to the fast parser
//    (parseLogLineFast), and to sscanf where it declines
//    (parseLogLineReference); then each value from its digits as typed
//    (formatFixed3TypedFast), else from its binary value in integer
//    arithmetic (formatFixed3Fast, which takes every double).
inline std::size_t convertLine(std::string_view line, ConversionState& state, char* row);

// Steps 1, 2 and 4: any line, each step keeping its row.
std::size_t convertParsedLine(std::string_view line, ConversionState& state, char* row);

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
        for (int c = 0; c < 256; ++c) {
            const char byte = static_cast<char>(c);
            table[static_cast<std::size_t>(c)] = isLogBlank(byte) || isDigit(byte);
        }
        for (const char c : {'+', '-', '.', 'i', 'I', 'n', 'N'}) {
            table[static_cast<unsigned char>(c)] = true;
        }
        return table;
    }();
    return !kMayRead[static_cast<unsigned char>(first)];
}

// Inline: a line that stores nothing, a third or more of the lines of
// instrument logs and of captures without timestamps, never leaves the
// reading loop.
[[gnu::always_inline]] inline std::size_t convertLine(std::string_view line, ConversionState& state, char* row)
{
    // 3 first: a line that stores nothing begins with no digit, so neither
    // shape takes it.
    const ConversionState::LastRow& last = state.lastRow();
    if (!line.empty() && storesNothing(line.front()) && last.length != 0) {
        std::memcpy(row, last.bytes, ConversionState::kLastRowBytes); // past the row: overwritten by the next one
        return last.length;
    }
    return convertParsedLine(line, state, row);
}
