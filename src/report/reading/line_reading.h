#pragma once

#include "parse/sentence_fields.h"

#include <string_view>

// What the report takes from one log line, read by the converter's parser.
struct LineReading {
    bool hasTag = false;
    // The first data field is hhmmss[.s...] with hours < 24, minutes < 60 and
    // seconds < 61, and the leading number is a finite number.
    bool validTime = false;
    bool finiteLeading = false;
    std::string_view tag; // the stored tag: into `fields`, or into the line while it is read
    double leading = 0.0;
    double secondsOfDay = 0.0;
    SentenceFields fields;
};

// The converter's parser on a fresh record whose fields hold values it never
// stores, so that what this line gave is told from what it did not reach.
void readLogLine(std::string_view line, LineReading& reading);

// A table line of nmeaclock: two numbers. False for anything else.
bool readTableLine(std::string_view line, double& leading, double& secondsOfDay);

// True when the first line with any text is a table line: the report then
// reads a table.
bool looksLikeTableLine(std::string_view line);

// No text at all but blanks and a line break.
bool isBlankLine(std::string_view line);
