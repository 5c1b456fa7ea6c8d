#pragma once

// One line converted by the line converter and by its plain reference, each
// with its own record carried from the line before: the two rows, for the
// tests that hold them equal.
#include "convert/line_conversion.h"
#include "format/table_format.h"

#include <string>
#include <string_view>

struct TwoRows {
    std::string fast;
    std::string reference;
};

inline TwoRows convertBoth(std::string_view line, ConversionState& state, SentenceFields& reference)
{
    char row[kMaxTableLineLength];
    char referenceRow[kMaxTableLineLength];
    const std::size_t length = convertLine(line, state, row);
    const std::size_t referenceLength = convertLineReference(line, reference, referenceRow);
    return {std::string(row, length), std::string(referenceRow, referenceLength)};
}
