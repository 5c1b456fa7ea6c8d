#pragma once

#include "sentence_fields.h"

#include <string_view>

// Turns every ',' into ' ' up to the first line feed or the terminator.
void replaceFieldSeparators(char* text);

// Parses one log line as read into `fields`: the line holds no line feed
// but, possibly, one at its very end. A NUL byte ends the text of the line.
// Fields the pattern does not reach keep their values; secondsOfDay is
// recomputed every time.
void parseLogLine(std::string_view line, SentenceFields& fields);

// The same through the C library's sscanf alone, with "%lf %s %2d%2d%6lf":
// the definition of what a line means, and the path for every line the fast
// scanner is unsure of.
void parseLogLineExact(std::string_view line, SentenceFields& fields);
