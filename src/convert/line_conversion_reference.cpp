// convertLineReference: a log line to its row the plain way, sscanf and
// the reference formatter; what every faster path must agree with.
#include "convert/line_conversion.h"

#include "format/table_format.h"
#include "parse/log_line_parser.h"

std::size_t convertLineReference(std::string_view line, SentenceFields& fields, char* row)
{
    parseLogLineReference(line, fields);
    return formatTableLineReference(fields.leadingValue, fields.secondsOfDay, row);
}
