/*
 * Splits a line into its first fields by repeated scans, each starting where the last field ended.
 * The results are views into the caller's line, so they last only as long as its bytes.
 */
#include "report/reading/line_fields.h"

#include "common/arithmetic.h"

#include <cstring>

namespace {

// The line's text ends at its first NUL, as the parser reads it.
std::string_view textOf(std::string_view line)
{
    const void* const nul = std::memchr(line.data(), '\0', line.size());
    return nul == nullptr ? line
                          : line.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - line.data()));
}

} // namespace

LineFields firstFields(std::string_view line)
{
    LineFields fields;
    fields.text = textOf(line);
    const std::string_view text = fields.text;
    std::size_t at = 0;
    while (fields.count < 3) {
        const std::string_view field = nextField(text, at);
        if (field.empty()) {
            break;
        }
        fields.field[fields.count++] = field;
        // In "12.5,,GGA" the first field ends at 4, and the next scan skips both commas to 6.
        at = static_cast<std::size_t>(field.data() - text.data()) + field.size();
    }
    return fields;
}

// `at` may equal the size, which gives an empty field, but past it substr throws.
std::string_view nextField(std::string_view text, std::size_t at)
{
    while (at < text.size() && isLogBlank(text[at])) {
        ++at;
    }
    std::size_t end = at;
    while (end < text.size() && text[end] != '\0' && !isLogBlank(text[end])) {
        ++end;
    }
    return text.substr(at, end - at);
}
