/*
 * Turns a tag's raw bytes into printable text in one pass from left to right. Printable ASCII is
 * copied, a backslash is doubled, and from 0x80 up utf8Length decides whether a whole sequence is
 * copied or one byte is written as hex.
 */
#include "report/output/escape.h"

#include <cstdio>

namespace {

// Length of the valid UTF-8 sequence at `at`, or 0.
std::size_t utf8Length(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned minimum = 0;
    unsigned value = 0;
    // 0xc0 and 0xc1 are left out because they could only start overlong forms.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2, minimum = 0x80, value = lead & 0x1fU;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3, minimum = 0x800, value = lead & 0x0fU;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4, minimum = 0x10000, value = lead & 0x07U;
    } else {
        return 0;
    }
    // Checked before the loop, which reads up to length - 1 bytes past the lead.
    if (at + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0U) != 0x80U) {
            return 0;
        }
        // Each following byte adds six bits: C3 A9 gives 0x03, then 0x03 << 6 | 0x29 = 0xE9.
        value = (value << 6) | (byte(at + i) & 0x3fU);
    }
    // Overlong forms, UTF-16 surrogates and past U+10FFFF are not UTF-8;
    // the C1 controls are, but U+009B is a terminal's CSI: escaped alike.
    if (value < minimum || (value >= 0xd800 && value <= 0xdfff) || value > 0x10ffff ||
        (value >= 0x80 && value <= 0x9f)) {
        return 0;
    }
    return length;
}

} // namespace

std::string escapeTag(std::string_view tag)
{
    std::string out;
    for (std::size_t at = 0; at < tag.size();) {
        const auto c = static_cast<unsigned char>(tag[at]);
        if (c == '\\') {
            out += "\\\\";
            ++at;
        } else if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
            ++at;
        } else if (const std::size_t length = c >= 0x80 ? utf8Length(tag, at) : 0; length > 0) {
            out.append(tag.substr(at, length));
            at += length;
        } else {
            char hex[5];
            (void)std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
            // Only the one byte is used up, so the next is judged afresh: E2 41 becomes \xE2A.
            ++at;
        }
    }
    return out;
}
