/*
 * Splits the line from its start and tests the third field character by character;
 * wholeTimeFieldFast uses the same isStoredTime on its rare path.
 */
#include "report/reading/time_field.h"

#include "common/arithmetic.h"
#include "report/reading/line_fields.h"

bool wholeTimeFieldReference(std::string_view line, const SentenceFields& fields)
{
    const LineFields split = firstFields(line);
    return split.count == 3 && split.field[1].substr(0, SentenceFields::kTagCapacity) == std::string_view(fields.tag) &&
           isStoredTime(split.field[2], fields);
}

namespace {

int twoDigits(std::string_view text, std::size_t at)
{
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

} // namespace

bool isStoredTime(std::string_view field, const SentenceFields& fields)
{
    // Checked first, so that the digit loop and twoDigits stay inside the field.
    if (field.size() < 6) {
        return false;
    }
    for (std::size_t i = 0; i < 6; ++i) {
        if (!isDigit(field[i])) {
            return false;
        }
    }
    if (field.size() > 6 && field[6] != '.') {
        return false;
    }
    // A bare point passes: "123519." has seven characters, so this loop runs no pass.
    for (std::size_t i = 7; i < field.size(); ++i) {
        if (!isDigit(field[i])) {
            return false;
        }
    }
    // The seconds are not compared.
    return twoDigits(field, 0) == fields.hours && twoDigits(field, 2) == fields.minutes;
}
