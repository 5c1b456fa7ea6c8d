#pragma once

#include <string>
#include <string_view>

// A tag as text that is safe anywhere: valid UTF-8 stays as it is; any
// other byte, a control character and the backslash are written \xHH (the
// backslash as \\), so that no raw byte of the log reaches a terminal or a
// JSON string.
std::string escapeTag(std::string_view tag);
