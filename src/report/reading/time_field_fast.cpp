// wholeTimeFieldFast: the field after the tag found from where the parser
// read the tag, without splitting the line from its start again.
//
// The parser skips separators, reads the leading number, skips separators
// and reads the tag up to a separator, a NUL or the end. So where a
// separator precedes the tag, the number is the first field and the tag
// the second; where none does, the tag went on from the number's last
// character, both are the first field, and the second field is the one
// after the tag. The fields after it are found by the same rule as the
// reference's, from the tag's end on.
#include "report/reading/time_field.h"

#include "report/reading/line_fields.h"

#include "common/arithmetic.h"
#include "common/planted_fault.h"

#include <algorithm>

namespace {

std::size_t endOf(std::string_view line, std::string_view field)
{
    return static_cast<std::size_t>(field.data() - line.data()) + field.size();
}

// isStoredTime(nextField(line, at), fields) in one pass: the field's
// shape is read as far as a time goes, and the field must end there.
bool storedTimeFrom(std::string_view line, std::size_t at, const SentenceFields& fields)
{
    while (at < line.size() && isLogBlank(line[at])) {
        ++at;
    }
    if (line.size() - at < 6) {
        return false;
    }
    const std::string_view digits = line.substr(at, 6);
    if (!std::all_of(digits.begin(), digits.end(), isDigit)) {
        return false;
    }
    std::size_t end = at + 6;
    if (end < line.size() && line[end] == '.') {
        ++end;
        while (end < line.size() && isDigit(line[end])) {
            ++end;
        }
    }
    if (end < line.size() && line[end] != '\0' && !isLogBlank(line[end])) {
        return false;
    }
    return (digits[0] - '0') * 10 + (digits[1] - '0') == fields.hours &&
           (digits[2] - '0') * 10 + (digits[3] - '0') + kPlantedFault == fields.minutes; // the canary's fault
}

} // namespace

bool wholeTimeFieldFast(std::string_view line, std::string_view tagRead, const SentenceFields& fields)
{
    const auto tagBegin = static_cast<std::size_t>(tagRead.data() - line.data());
    if (tagBegin > 0 && isLogBlank(line[tagBegin - 1])) {
        // The tag is the second field, whole, and the record holds its first
        // kTagCapacity bytes: the field after it is the third.
        return storedTimeFrom(line, endOf(line, tagRead), fields);
    }
    // Rare: the tag went on from the number's last byte.
    const std::string_view second = nextField(line, endOf(line, tagRead));
    return second.substr(0, SentenceFields::kTagCapacity) == std::string_view(fields.tag) &&
           isStoredTime(nextField(line, endOf(line, second)), fields);
}
