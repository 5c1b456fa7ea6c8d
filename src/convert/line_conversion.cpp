// convertLine: the order in which the fast paths are tried, each falling
// back to the next when it declines, down to the C library.
#include "convert/line_conversion.h"

#include "format/table_format.h"
#include "parse/log_line_parser.h"

#include <bit>
#include <cstring>

// From its digits as typed, else from its binary value by integer
// arithmetic (every double), kept for the next line if it fits.
char* writeAndKeepValue(const TypedNumber& typed, double value, ColumnText& kept, char* out)
{
    char* end = typed.valid ? formatFixed3TypedFast(typed, out) : nullptr;
    if (end == nullptr) {
        end = formatFixed3Fast(value, out);
    }
    if (const auto length = static_cast<std::size_t>(end - out); length <= kColumnTextBytes) {
        kept.bits = std::bit_cast<std::uint64_t>(value);
        kept.length = length;
        std::memcpy(kept.text, out, kColumnTextBytes); // `out` has room for it; past the text is never written out
    }
    return end;
}

std::size_t convertLine(std::string_view line, ConversionState& state, char* row)
{
    // 0. A line that stores nothing leaves the record as it is, and its row
    // is the row before: a third or more of the lines of instrument logs and
    // of captures without timestamps are such lines.
    static_assert(ConversionState::kLastRowBytes <= kMaxTableLineLength);
    const bool storesNone = !line.empty() && storesNothing(line.front());
    if (storesNone && state.lastRow_.length != 0) {
        std::memcpy(row, state.lastRow_.bytes, ConversionState::kLastRowBytes); // past the row: overwritten by the next one
        return state.lastRow_.length;
    }

    // 1. The common shape, from its bytes straight to the row; 2. a
    // timestamp and a tag, and no number where the time would be.
    std::size_t length = convertTimeOrStampedLine(line, state, row);
    if (length == 0) {
        // 3. Any other line: one that stores nothing keeps the record's
        // values; else the fast parser, else sscanf. `typed` keeps each
        // value's digits where the line spells it as a plain decimal.
        SentenceFields& fields = state.currentRecord();
        TypedLine typed;
        if (storesNone) {
            fields.secondsOfDay = computeSecondsOfDay(fields); // as every parse does
        } else if (!parseLogLineFast(line, fields, typed)) {
            parseLogLineReference(line, fields);
        }

        // 4. The two values.
        char* end = writeValue(typed.leadingValue, fields.leadingValue, state.leadingText_, row);
        *end++ = ' ';
        end = writeValue(typed.secondsOfDay, fields.secondsOfDay, state.secondsText_, end);
        *end++ = '\n';
        length = static_cast<std::size_t>(end - row);
    }
    state.keepRow(row, length);
    return length;
}

const SentenceFields& ConversionState::record() { return currentRecord(); }
