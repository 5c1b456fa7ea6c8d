#include "report/reading/log_survey.h"

#include "report/reading/line_reading.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace {

constexpr double kDay = 86400.0;

std::uint32_t hashTag(std::string_view tag)
{
    // FNV-1a.
    return std::accumulate(tag.begin(), tag.end(), 2166136261U, [](std::uint32_t hash, char c) {
        return (hash ^ static_cast<unsigned char>(c)) * 16777619U;
    });
}

// The tags seen last, by the first eight bytes of the tag: the zeros after
// a shorter one tell its length (a tag holds no NUL), a longer one is
// compared whole. A burst of a dozen types finds each one here.
std::uint16_t recentTag(const LogSurveyor& surveyor, std::uint64_t key, std::string_view tag, std::size_t& slot)
{
    slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 58);
    const LogSurveyor::RecentTag& recent = surveyor.recent[slot];
    if (recent.key != key || recent.index == LogSurveyor::kNoTag ||
        (tag.size() >= 8 && surveyor.survey.tags[recent.index].tag != tag)) {
        return LogSurveyor::kNoTag;
    }
    return recent.index;
}

std::uint16_t tagIndex(LogSurveyor& surveyor, std::string_view tag, std::uint64_t key)
{
    std::size_t recentSlot = 0;
    const std::uint16_t recent = recentTag(surveyor, key, tag, recentSlot);
    if (recent != LogSurveyor::kNoTag) {
        return recent;
    }
    std::vector<TagCount>& tags = surveyor.survey.tags;
    const std::size_t mask = surveyor.slots.size() - 1;
    for (std::size_t slot = hashTag(tag) & mask;; slot = (slot + 1) & mask) {
        const std::uint16_t index = surveyor.slots[slot];
        if (index == LogSurveyor::kNoTag) {
            if (tags.size() >= LogSurvey::kMaxTags) {
                return LogSurveyor::kOtherTags;
            }
            surveyor.slots[slot] = static_cast<std::uint16_t>(tags.size());
            tags.push_back(TagCount{std::string(tag), 0, 0});
            surveyor.recent[recentSlot] = LogSurveyor::RecentTag{key, surveyor.slots[slot]};
            return surveyor.slots[slot];
        }
        if (tags[index].tag == tag) {
            surveyor.recent[recentSlot] = LogSurveyor::RecentTag{key, index};
            return index;
        }
    }
}

// Sorts the timed lines by second and keeps at most kLinesPerEpoch of
// each, the first in the log's order. Returns how many it dropped, and in
// `lastRun` how many lines the last second had before.
std::uint64_t compactTimedLines(TimedLines& timed, bool table, std::size_t& lastRun)
{
    const auto bySecond = [table](const TimedLine& a, const TimedLine& b) {
        return placeLineFast(a, table).second < placeLineFast(b, table).second;
    };
    std::stable_sort(timed.begin(), timed.end(), bySecond);
    std::uint64_t dropped = 0;
    std::size_t kept = 0;
    std::size_t run = 0;
    std::int64_t keptSecond = 0;
    for (std::size_t i = 0; i < timed.size(); ++i) {
        const std::int64_t second = placeLineFast(timed[i], table).second;
        run = (kept > 0 && keptSecond == second) ? run + 1 : 1;
        if (run > LogSurvey::kLinesPerEpoch) {
            ++dropped;
            continue;
        }
        keptSecond = second;
        timed[kept++] = timed[i];
    }
    timed.shrink(kept);
    lastRun = run;
    return dropped;
}

// `reading`: of a line with a valid time (a table's row: its stamp and
// reported time read as such).
void keepTimedLine(LogSurveyor& surveyor, const LineReading& reading, std::uint16_t tag)
{
    LogSurvey& survey = surveyor.survey;
    if (!reading.finiteLeading || !(std::fabs(reading.leading) <= kMaxLeadingS)) {
        ++survey.unusableLeading;
        return;
    }
    const TimedLine line(reading.stampUs, reading.reported, tag);
    const LinePlacement place = placeLineFast(line, survey.table);
    TagCount& count = survey.tags[tag];
    if (count.firstTimedLine == 0) {
        count.firstTimedLine = survey.lines;
        count.firstTimedPc = reading.leading;
    }
    // Most logs hold an epoch's lines together: a run of one second is
    // capped here, any other order by the compaction.
    if (!survey.timed.empty() && place.second == surveyor.runSecond) {
        if (++surveyor.runLength > LogSurvey::kLinesPerEpoch) {
            ++survey.linesPastEpochCap;
            return;
        }
    } else {
        surveyor.bySecond = surveyor.bySecond && (survey.timed.empty() || place.second > surveyor.runSecond);
        surveyor.runSecond = place.second;
        surveyor.runLength = 1;
    }
    survey.timed.push_back(line);
    // Lines in the order of their seconds are all capped already.
    if (survey.timed.size() >= surveyor.compactAt && !surveyor.bySecond) {
        survey.linesPastEpochCap += compactTimedLines(survey.timed, survey.table, surveyor.runLength);
        if (!survey.timed.empty()) {
            surveyor.runSecond = placeLineFast(survey.timed.back(), survey.table).second;
        }
        surveyor.bySecond = true;
        surveyor.compactAt = std::max(surveyor.compactAt, 2 * survey.timed.size());
    }
}

void surveyTableLine(LogSurveyor& surveyor, std::string_view line)
{
    std::vector<TagCount>& tags = surveyor.survey.tags;
    if (tags.empty()) {
        tags.push_back(TagCount{"", 0, 0});
    }
    TagCount& rows = tags[0];
    ++rows.lines;
    LineReading& reading = surveyor.reading;
    double secondsOfDay = 0.0;
    // A leading number of 0 is nmeaclock's row for a line it could not read
    // before any it could: no clock reading.
    if (readTableLine(line, reading.leading, secondsOfDay) && reading.leading != 0.0 && secondsOfDay >= 0.0 &&
        secondsOfDay < kDay + 1.0) {
        ++rows.validTime;
        reading.finiteLeading = true; // readTableLine's numbers are
        reading.reported = tableReportedCode(secondsOfDay);
        reading.stampUs = std::fabs(reading.leading) <= kMaxLeadingS ? microsecondsOf(reading.leading) : 0;
        keepTimedLine(surveyor, reading, 0);
    }
}

// Blank lines before the first text cannot tell a table from a log; the
// first line with text decides.
void decideKind(LogSurveyor& surveyor, std::string_view line)
{
    LogSurvey& survey = surveyor.survey;
    if (isBlankLine(line)) {
        ++survey.untaggedLines;
        return;
    }
    surveyor.decided = true;
    survey.table = looksLikeTableLine(line);
    if (survey.table) {
        // The blank lines counted so far are rows of the table.
        survey.tags.push_back(TagCount{"", survey.untaggedLines, 0});
        survey.untaggedLines = 0;
    }
}

} // namespace

void surveyLine(LogSurveyor& surveyor, std::string_view line)
{
    LogSurvey& survey = surveyor.survey;
    ++survey.lines;
    if (!surveyor.decided) {
        decideKind(surveyor, line);
        if (!surveyor.decided) {
            return;
        }
    }
    if (survey.table) {
        surveyTableLine(surveyor, line);
        return;
    }
    LineReading& reading = surveyor.reading;
    readLogLine(line, reading);
    if (!reading.hasTag) {
        ++survey.untaggedLines;
        return;
    }
    const std::uint16_t tag = tagIndex(surveyor, reading.tag, reading.tagKey);
    if (tag == LogSurveyor::kOtherTags) {
        ++survey.otherTagLines;
        return;
    }
    TagCount& count = survey.tags[tag];
    ++count.lines;
    if (reading.validTime) {
        ++count.validTime;
        keepTimedLine(surveyor, reading, tag);
    }
}

LogSurvey finishSurvey(LogSurveyor&& surveyor)
{
    LogSurvey survey = std::move(surveyor.survey);
    if (!surveyor.bySecond) {
        std::size_t lastRun = 0;
        (void)compactTimedLines(survey.timed, survey.table, lastRun);
    }
    return survey;
}
