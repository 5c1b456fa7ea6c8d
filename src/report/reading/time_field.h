#pragma once

#include "parse/sentence_fields.h"

#include <string_view>

// Whether a line's time of day, as the parser stored it, is its first data
// field whole: the field after the tag is hhmmss[.s...] and begins with the
// hours and minutes stored. A satellite count and what follows it also
// give three small numbers, and are no time.
//
// Both split the line's text as the parser does: into fields between
// separators (blanks and commas), the text ending at its first NUL. The
// second field's first kTagCapacity bytes must be the stored tag, and the
// third is the one that must be a time.
//
// wholeTimeFieldReference: any line; the text split from its start.
// wholeTimeFieldFast: a line the fast parser stored a tag from, `tagRead`
// where it read it (parseLogLineFast's). It reads on from the tag's end
// alone.
// Guarantee: the reference's answer for every such line.
bool wholeTimeFieldFast(std::string_view line, std::string_view tagRead, const SentenceFields& fields);
bool wholeTimeFieldReference(std::string_view line, const SentenceFields& fields);

// hhmmss, then optionally a point and digits, nothing else; its first four
// digits the hours and minutes stored.
bool isStoredTime(std::string_view field, const SentenceFields& fields);
