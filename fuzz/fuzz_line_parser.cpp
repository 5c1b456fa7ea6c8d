// The line parser on arbitrary bytes must agree with the reference (sscanf,
// NAN(...) by the standard rule), and the table line written from its typed
// digits with the reference formatter; so must the line converter, row and
// record.
#include "convert/line_conversion.h"
#include "format/table_format.h"
#include "parse/log_line_parser.h"
#include "sentence_fields_testing.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view line(reinterpret_cast<const char*>(data), size);
    // A line as the reader hands it out: up to and including its line feed.
    if (const std::size_t feed = line.find('\n'); feed != std::string_view::npos) {
        line = line.substr(0, feed + 1);
    }
    SentenceFields fast = previousRecord();
    SentenceFields reference = previousRecord();
    TypedLine typed;
    parseLogLine(line, fast, typed);
    parseLogLineReference(line, reference);
    if (!sameRecord(fast, reference) || tableLine(fast, typed) != referenceTableLine(reference)) {
        std::abort();
    }

    ConversionState state(previousRecord());
    SentenceFields referenceFields = previousRecord();
    char row[kMaxTableLineLength];
    char referenceRow[kMaxTableLineLength];
    const std::string_view converted(row, convertLine(line, state, row));
    const std::string_view expected(referenceRow, convertLineReference(line, referenceFields, referenceRow));
    if (converted != expected || !sameRecord(state.record(), referenceFields)) {
        std::abort();
    }
    return 0;
}
