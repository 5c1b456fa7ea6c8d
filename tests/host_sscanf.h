#pragma once

// The C library's own reading of a line, in one sscanf call, and a probe of
// how that library reads NAN(n-char-sequence). The parser reads NAN(...) by
// the C standard's rule whatever the library does (glibc 2.41 does the
// same, 2.36 stops after "nan"); so the reference is held against the
// library for every line where the library follows that rule, and against
// the parser's own standard reading alone where a line could hold
// "nan(" and the library is one that reads it otherwise.
#include "parse/sentence_fields.h"
#include "sentence_fields_testing.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

// "%lf %s %2d%2d%6lf" through one sscanf call, as the tool once read a
// line: its text up to the first NUL, the commas before its line feed made
// blanks. The call writes straight into the record, and the C library
// assigns only what it converts, so the fields it does not reach stay as
// the line before left them. Written apart from parseLogLineReference on
// purpose: that one reads NAN(...) by the standard rule, one conversion at
// a time, where this takes the library's word on the whole line; and an
// oracle that shares code with what it checks shares its faults.
inline void parseLogLineHost(std::string_view line, SentenceFields& fields)
{
    std::string text(line.substr(0, line.find('\0')));
    const std::size_t lineFeed = std::min(text.find('\n'), text.size());
    std::replace(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(lineFeed), ',', ' ');
    // %s is unbounded: room for any token of the text whole.
    std::string tag(text.size() + 1, '\0');
    // cppcheck-suppress invalidscanf
    const int stored = std::sscanf(text.c_str(), "%lf %s %2d%2d%6lf", // NOLINT(cert-err34-c)
                                   &fields.leadingValue, tag.data(), &fields.hours, &fields.minutes, &fields.seconds);
    if (stored >= 2) {
        std::snprintf(fields.tag, sizeof fields.tag, "%.*s", SentenceFields::kTagCapacity, tag.c_str());
    }
    fields.secondsOfDay = computeSecondsOfDay(fields);
}

// Texts where glibc 2.36 and the standard part ways, with what the
// standard gives: how many values are stored and, where two or more, the tag.
struct NanProbeCase {
    const char* text;
    int stored;
    const char* tag;
};

inline constexpr NanProbeCase kNanProbeCases[] = {
    {"nan(abc) $GPZDA 120000.00", 5, "$GPZDA"},
    {"nan() $GPZDA 120000.00", 5, "$GPZDA"},
    {"nan(a b) $GPZDA 120000.00", 0, ""},
    {"+NaN(xx)Ex))) 0667206", 5, "Ex)))"},
    {"1 $G 1200nan(xy)", 4, "$G"},
};

struct HostProbe {
    bool standard = false; // the library reads every probe text as the standard does
    std::string report;
};

// How many values a line stores, told by the fields it changed from the
// probe's own marks.
inline int storedCount(const SentenceFields& fields)
{
    if (sameBits(fields.leadingValue, -123.0)) {
        return 0;
    }
    if (std::strcmp(fields.tag, "#") == 0) {
        return 1;
    }
    if (fields.hours == -99) {
        return 2;
    }
    if (fields.minutes == -99) {
        return 3;
    }
    return sameBits(fields.seconds, -123.0) ? 4 : 5;
}

inline SentenceFields probeMarks()
{
    SentenceFields fields;
    fields.leadingValue = -123.0;
    std::snprintf(fields.tag, sizeof fields.tag, "#");
    fields.hours = -99;
    fields.minutes = -99;
    fields.seconds = -123.0;
    return fields;
}

// Runs once, on first use, and prints what it found.
inline const HostProbe& hostSscanfProbe()
{
    static const HostProbe probe = [] {
        HostProbe result;
        result.standard = true;
        for (const NanProbeCase& c : kNanProbeCases) {
            SentenceFields fields = probeMarks();
            parseLogLineHost(c.text, fields);
            const int stored = storedCount(fields);
            const bool standard = stored == c.stored && (stored < 2 || std::strcmp(fields.tag, c.tag) == 0);
            result.standard = result.standard && standard;
            char line[200];
            std::snprintf(line, sizeof line, "  \"%s\": %d stored, tag \"%s\" (the standard: %d, \"%s\")\n", c.text,
                          stored, stored >= 2 ? fields.tag : "", c.stored, c.tag);
            result.report += line;
        }
        result.report += result.standard
                             ? "  the host's sscanf reads NAN(...) as the standard does: the reference is held "
                               "against it on every line\n"
                             : "  the host's sscanf does not read NAN(...) as the standard does: lines that may "
                               "hold \"nan(\" are held against the parser's own standard reading only\n";
        std::printf("host sscanf probe:\n%s", result.report.c_str());
        std::fflush(stdout);
        return result;
    }();
    return probe;
}

// Whether "nan(" appears, in any case, anywhere in the line.
inline bool mayHoldNanSequence(std::string_view line)
{
    for (std::size_t i = 0; i + 4 <= line.size(); ++i) {
        if ((line[i] | 0x20) == 'n' && (line[i + 1] | 0x20) == 'a' && (line[i + 2] | 0x20) == 'n' &&
            line[i + 3] == '(') {
            return true;
        }
    }
    return false;
}

// Whether the host's sscanf must read `line` as the reference does.
inline bool hostMustAgree(std::string_view line)
{
    return hostSscanfProbe().standard || !mayHoldNanSequence(line);
}
