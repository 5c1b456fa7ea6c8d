// convertLine: the order in which the fast paths are tried, each falling
// back to the next when it declines, down to the C library.
#include "convert/line_conversion.h"

#include "format/table_format.h"
#include "parse/log_line_parser.h"

namespace {

// One value of the row: from its digits as typed, else from its binary
// value by integer arithmetic, else by snprintf.
char* writeValue(const TypedNumber& typed, double value, char* out)
{
    char* end = typed.valid ? formatFixed3TypedFast(typed, out) : nullptr;
    if (end == nullptr) {
        end = formatFixed3Fast(value, out);
    }
    if (end == nullptr) {
        end = formatFixed3Reference(value, out);
    }
    return end;
}

} // namespace

std::size_t convertLine(std::string_view line, ConversionState& state, char* row)
{
    // 1. The common shape, from its bytes straight to the row.
    if (const std::size_t length = convertTimeLineFast(line, state, row); length != 0) {
        return length;
    }

    // 2. Any other line: the fast parser, else sscanf. `typed` keeps each
    // value's digits where the line spells it as a plain decimal.
    SentenceFields& fields = state.currentRecord();
    TypedLine typed;
    if (!parseLogLineFast(line, fields, typed)) {
        parseLogLineReference(line, fields);
    }

    // 3. The two values.
    char* end = writeValue(typed.leadingValue, fields.leadingValue, row);
    *end++ = ' ';
    end = writeValue(typed.secondsOfDay, fields.secondsOfDay, end);
    *end++ = '\n';
    return static_cast<std::size_t>(end - row);
}

const SentenceFields& ConversionState::record() { return currentRecord(); }
