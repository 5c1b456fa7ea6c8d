// convertLineReference: a log line to its row the plain way, sscanf and
// the reference formatter; what every faster path must agree with.
#include "line_conversion.h"

std::size_t convertLineReference(std::string_view line, SentenceFields& fields, char* row)
{
    parseLogLineReference(line, fields);
    char* end = formatFixed3Reference(fields.leadingValue, row);
    *end++ = ' ';
    end = formatFixed3Reference(fields.secondsOfDay, end);
    *end++ = '\n';
    return static_cast<std::size_t>(end - row);
}
