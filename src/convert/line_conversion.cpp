// The order in which the fast paths are tried, each falling back to the
// next when it declines, down to the C library (convertLine, inline in the
// header, takes the lines that store nothing first).
#include "convert/line_conversion.h"

#include "format/table_format.h"
#include "parse/log_line_parser.h"

#include <bit>
#include <cstring>

// convertLine copies a kept row whole into a row's room.
static_assert(ConversionState::kLastRowBytes <= kMaxTableLineLength);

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

// Out of line: the paths before it stay small enough to be inlined into
// the reading loop.
[[gnu::noinline]] std::size_t convertGeneralLine(std::string_view line, ConversionState& state, char* row)
{
    SentenceFields& fields = state.currentRecord();
    TypedLine typed;
    if (!line.empty() && storesNothing(line.front())) {
        fields.secondsOfDay = computeSecondsOfDay(fields); // as every parse does
    } else if (!parseLogLineFast(line, fields, typed)) {
        parseLogLineReference(line, fields);
    }

    // The two values.
    char* end = writeValue(typed.leadingValue, fields.leadingValue, state.leadingText_, row);
    *end++ = ' ';
    end = writeValue(typed.secondsOfDay, fields.secondsOfDay, state.secondsText_, end);
    *end++ = '\n';
    const auto length = static_cast<std::size_t>(end - row);
    state.keepRow(row, length);
    return length;
}

// Flattened: the shapes' paths inlined here, in one call from the reading
// loop.
[[gnu::flatten]] std::size_t convertParsedLine(std::string_view line, ConversionState& state, char* row)
{
    // 1. The common shape, from its bytes straight to the row; 2. a
    // timestamp and a tag, and no number where the time would be.
    if (const std::size_t length = convertTimeOrStampedLineFast(line, state, row); length != 0) {
        return length;
    }
    return convertGeneralLine(line, state, row);
}

const SentenceFields& ConversionState::record() { return currentRecord(); }
