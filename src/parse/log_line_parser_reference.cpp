#include "parse/log_line_parser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

void replaceFieldSeparators(char* text)
{
    for (char* c = text; *c != '\0' && *c != '\n'; ++c) {
        if (*c == ',') {
            *c = ' ';
        }
    }
}

void parseLogLineReference(std::string_view line, SentenceFields& fields)
{
    // Reused between lines: a log of long lines must not allocate per line.
    thread_local std::string workCopy;
    thread_local std::string tagToken;

    // The copy ends at the first NUL: that is where the line's text ends.
    const std::size_t textLength = std::strlen(workCopy.assign(line).c_str());
    replaceFieldSeparators(workCopy.data());
    // %s is unbounded: a buffer as long as the text holds any token whole.
    tagToken.assign(textLength + 1, '\0');

    double leadingValue = 0.0;
    int hours = 0;
    int minutes = 0;
    double seconds = 0.0;
    // The count says how far a partial match got; tagToken holds any token.
    // cppcheck-suppress invalidscanf
    const int stored = std::sscanf(workCopy.c_str(), "%lf %s %2d%2d%6lf", // NOLINT(cert-err34-c)
                                   &leadingValue, tagToken.data(), &hours, &minutes, &seconds);
    if (stored >= 1) {
        fields.leadingValue = leadingValue;
    }
    if (stored >= 2) {
        const std::size_t kept =
            std::min(std::strlen(tagToken.c_str()), std::size_t{SentenceFields::kTagCapacity});
        std::memcpy(fields.tag, tagToken.data(), kept);
        fields.tag[kept] = '\0';
    }
    if (stored >= 3) {
        fields.hours = hours;
    }
    if (stored >= 4) {
        fields.minutes = minutes;
    }
    if (stored >= 5) {
        fields.seconds = seconds;
    }
    fields.secondsOfDay = computeSecondsOfDay(fields);
}
