#pragma once

#include "parse/sentence_fields.h"

#include <cstdint>
#include <string_view>

// What the report takes from one log line, read as the converter's parser
// reads it.
struct LineReading {
    bool hasTag = false;
    // The first data field is hhmmss[.s...] with hours < 24, minutes < 60 and
    // seconds < 61.
    bool validTime = false;
    bool finiteLeading = false;
    std::string_view tag; // the stored tag: into `fields`, or into the line while it is read
    // The tag's first eight bytes, zeros after a shorter one (swar_digits.h's order).
    std::uint64_t tagKey = 0;
    double leading = 0.0;
    // Of a valid time: the time of day as reportedCode gives it, and the
    // leading number in microseconds where it is finite and within
    // kMaxLeadingS (timed_line.h).
    std::uint32_t reported = 0;
    std::int64_t stampUs = 0;
    SentenceFields fields;
};

// Every line: readLogLineFast, and readLogLineReference where it declines.
void readLogLine(std::string_view line, LineReading& reading);

// readLogLineReference: any line. The converter's parser on a fresh record
// whose fields hold values it never stores, so that what this line gave is
// told from what it did not reach; the time field's check as time_field.h
// says.
// readLogLineFast (line_reading_fast.cpp): the common lines from their
// bytes, without the parser: a line that stores nothing (its first byte
// neither a blank nor the start of a number), and a line that begins with
// a stamp of 1 to 10 digits (the first not 0, below 2^33), a point and 1 to
// 6 digits, then separators and a tag of 1 to 24 bytes. Declines (false)
// any other line.
// Guarantee: for a line it takes, hasTag, tag, tagKey and validTime as the
// reference's, and for a valid time its leading number's bits, stampUs and
// reported too.
bool readLogLineFast(std::string_view line, LineReading& reading);
void readLogLineReference(std::string_view line, LineReading& reading);

// A table line of nmeaclock: two numbers. False for anything else.
bool readTableLine(std::string_view line, double& leading, double& secondsOfDay);

// True when the first line with any text is a table line: the report then
// reads a table.
bool looksLikeTableLine(std::string_view line);

// No text at all but blanks and a line break.
bool isBlankLine(std::string_view line);
