#pragma once

// The table the plain path gives for a whole log, and a table written to a
// file read back, for the tests and the fuzz target that run the whole
// conversion.
#include "parse/log_line_parser.h"
#include "sentence_fields_testing.h"

#include <string>
#include <string_view>
#include <unistd.h>

// Each line of `log`, up to and including its line feed, through sscanf
// (the reference parser), the record carried from line to line: `visit`
// gets the record after each line, and stops the walk by returning false.
template <typename Visit>
bool forEachReferenceRecord(std::string_view log, Visit&& visit)
{
    SentenceFields fields;
    while (!log.empty()) {
        const std::size_t lineFeed = log.find('\n');
        const std::size_t length = lineFeed == std::string_view::npos ? log.size() : lineFeed + 1;
        parseLogLineReference(log.substr(0, length), fields);
        log.remove_prefix(length);
        if (!visit(static_cast<const SentenceFields&>(fields))) {
            return false;
        }
    }
    return true;
}

// Each line through sscanf and the reference formatter.
inline std::string referenceTable(std::string_view log)
{
    std::string table;
    forEachReferenceRecord(log, [&table](const SentenceFields& fields) {
        table += referenceTableLine(fields);
        return true;
    });
    return table;
}

// Everything `fd` holds, from its start; false if it cannot be read back.
inline bool readBack(int fd, std::string& text)
{
    text.clear();
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        return false;
    }
    char buffer[65536];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return got == 0;
}
