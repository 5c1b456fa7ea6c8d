#pragma once

#include "report/reading/line_reading.h"
#include "report/reading/placement.h"
#include "report/reading/timed_line.h"
#include "report/reading/timed_lines.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TagCount {
    std::string tag; // bytes as the parser read them, at most 24
    std::uint64_t lines = 0;
    std::uint64_t validTime = 0;      // first data field a valid time
    std::uint64_t firstTimedLine = 0; // the line number of its first valid time placed on UTC; 0 none
    double firstTimedPc = 0.0;        // that line's leading number
};

// What one pass over the log found: counts for every line, and the lines
// with a valid time. Memory grows with the epochs at most: an epoch keeps
// at most kLinesPerEpoch lines and the tags are at most kMaxTags.
struct LogSurvey {
    static constexpr std::size_t kLinesPerEpoch = 64;
    static constexpr std::size_t kMaxTags = 1000;

    bool table = false; // the input is a table of nmeaclock, not a log
    std::uint64_t lines = 0;
    std::uint64_t untaggedLines = 0;
    std::uint64_t otherTagLines = 0;
    std::uint64_t linesPastEpochCap = 0; // counted, but past kLinesPerEpoch in their epoch
    std::uint64_t unusableLeading = 0;   // a valid time behind a leading number that is no finite number
    std::vector<TagCount> tags;
    TimedLines timed; // by second once the survey is finished
};

// The survey while the log is read, with what it carries from line to line.
struct LogSurveyor {
    static constexpr std::uint16_t kNoTag = 0xffff;     // lines the parser found no tag in
    static constexpr std::uint16_t kOtherTags = 0xfffe; // tags past kMaxTags

    LogSurvey survey;
    bool decided = false; // whether the input is a log or a table
    // Tag lookup: open addressing over survey.tags.
    std::vector<std::uint16_t> slots = std::vector<std::uint16_t>(4096, kNoTag);
    struct RecentTag {
        std::uint64_t key = 0; // LineReading::tagKey
        std::uint16_t index = kNoTag;
    };
    std::array<RecentTag, 64> recent{};
    // The run of timed lines of one second that the last ones make.
    std::int64_t runSecond = 0;
    std::size_t runLength = 0;
    bool bySecond = true;                         // the timed lines kept are in the order of their seconds
    std::size_t compactAt = std::size_t{1} << 20; // timed lines kept before they are compacted again
    LineReading reading;                          // the parser's record, reused line after line
};

void surveyLine(LogSurveyor& surveyor, std::string_view line);

// The survey, its timed lines sorted by second and at most kLinesPerEpoch
// of each kept, the first in the log's order. Its count of lines past that
// cap is the one made while reading (runs of one second, and the
// compactions as memory grew): the lines this last compaction drops, of a
// second that comes back later in the log, are not in it.
LogSurvey finishSurvey(LogSurveyor&& surveyor);
