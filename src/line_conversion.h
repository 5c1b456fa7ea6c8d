#pragma once

#include "log_line_parser.h"
#include "sentence_fields.h"
#include "table_format.h"

#include <cstddef>
#include <string_view>

// One log line to its table row ("%12.3f %12.3f\n"), the record updated as
// parseLogLine updates it. Each writer returns the row's length; `row` must
// have room for kMaxTableLineLength.

// The dominant shape of a line (a PC timestamp, a '$' tag, hhmmss.f) from
// its bytes straight to the row. Returns 0, leaving `fields` untouched, for
// any line it declines.
std::size_t convertTimeLineFast(std::string_view line, SentenceFields& fields, char* row);

// The definition: sscanf and the plain formatter.
inline std::size_t convertLineReference(std::string_view line, SentenceFields& fields, char* row)
{
    parseLogLineReference(line, fields);
    char* end = formatFixed3Reference(fields.leadingValue, row);
    *end++ = ' ';
    end = formatFixed3Reference(fields.secondsOfDay, end);
    *end++ = '\n';
    return static_cast<std::size_t>(end - row);
}

inline std::size_t convertLine(std::string_view line, SentenceFields& fields, char* row)
{
    if (const std::size_t length = convertTimeLineFast(line, fields, row); length != 0) {
        return length;
    }
    TypedLine typed;
    parseLogLine(line, fields, typed);
    return formatTableLine(fields.leadingValue, fields.secondsOfDay, typed, row);
}
