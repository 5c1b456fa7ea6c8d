#pragma once

#include "sentence_fields.h"

#include <string_view>

// Matches the common shapes of a log line (plain decimal numbers, digits in
// the time field) exactly as the C library's sscanf would. Returns false,
// leaving `fields` untouched, for anything else: the caller then takes the
// exact path.
bool scanLogLineFast(std::string_view line, SentenceFields& fields);
