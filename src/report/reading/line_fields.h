#pragma once

#include <string_view>

// The first fields of a line's text: the runs of bytes between separators
// (blanks and commas, isLogBlank), the text ending at the line's first NUL.
// The parser's rule for its fields, from the line's start: the report's
// reading of a table line, and the reference of the time field's check.
struct LineFields {
    std::string_view text; // the line up to its first NUL
    std::string_view field[3];
    int count = 0; // up to three
};

LineFields firstFields(std::string_view line);

// The field that begins at the first byte from `at` on that is no
// separator, up to the next separator, a NUL or the end. Empty where only
// separators are left before a NUL or the end. The one rule for a field,
// for the fields from a line's start and for those after the tag.
std::string_view nextField(std::string_view text, std::size_t at);
