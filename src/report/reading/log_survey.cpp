#include "report/reading/log_survey.h"

#include "report/reading/line_reading.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr double kDay = 86400.0;

std::uint32_t hashTag(std::string_view tag)
{
    // FNV-1a.
    return std::accumulate(tag.begin(), tag.end(), 2166136261U, [](std::uint32_t hash, char c) {
        return (hash ^ static_cast<unsigned char>(c)) * 16777619U;
    });
}

std::uint16_t tagIndex(LogSurvey& survey, std::string_view tag)
{
    if (survey.lastTag < survey.tags.size() && survey.tags[survey.lastTag].tag == tag) {
        return survey.lastTag;
    }
    const std::size_t mask = survey.slots.size() - 1;
    for (std::size_t slot = hashTag(tag) & mask;; slot = (slot + 1) & mask) {
        const std::uint16_t index = survey.slots[slot];
        if (index == LogSurvey::kNoTag) {
            if (survey.tags.size() >= LogSurvey::kMaxTags) {
                return LogSurvey::kOtherTags;
            }
            survey.slots[slot] = static_cast<std::uint16_t>(survey.tags.size());
            survey.tags.push_back(TagCount{std::string(tag), 0, 0});
            survey.lastTag = survey.slots[slot];
            return survey.lastTag;
        }
        if (survey.tags[index].tag == tag) {
            survey.lastTag = index;
            return index;
        }
    }
}

void keepTimedLine(LogSurvey& survey, double leading, double secondsOfDay, std::uint16_t tag)
{
    const UtcPlacement place = placeOnUtc(leading, secondsOfDay);
    if (!place.valid) {
        ++survey.unusableLeading;
        return;
    }
    TagCount& count = survey.tags[tag];
    if (count.firstTimedLine == 0) {
        count.firstTimedLine = survey.lines;
        count.firstTimedPc = leading;
    }
    // Most logs hold an epoch's lines together: a run of one second is
    // capped here, any other order by the compaction.
    if (!survey.timed.empty() && place.second == survey.runSecond) {
        if (++survey.runLength > LogSurvey::kLinesPerEpoch) {
            ++survey.linesPastEpochCap;
            return;
        }
    } else {
        survey.runSecond = place.second;
        survey.runLength = 1;
    }
    survey.timed.push_back(TimedLine{place.second, leading, static_cast<float>(place.fraction), tag, 0});
    if (survey.timed.size() >= survey.compactAt) {
        compactTimedLines(survey);
        survey.compactAt = std::max(survey.compactAt, 2 * survey.timed.size());
    }
}

void surveyTableLine(LogSurvey& survey, std::string_view line)
{
    if (survey.tags.empty()) {
        survey.tags.push_back(TagCount{"", 0, 0});
    }
    TagCount& rows = survey.tags[0];
    ++rows.lines;
    double leading = 0.0;
    double secondsOfDay = 0.0;
    // A leading number of 0 is nmeaclock's row for a line it could not read
    // before any it could: no clock reading.
    if (readTableLine(line, leading, secondsOfDay) && leading != 0.0 && secondsOfDay >= 0.0 &&
        secondsOfDay < kDay + 1.0) {
        ++rows.validTime;
        keepTimedLine(survey, leading, secondsOfDay, 0);
    }
}

} // namespace

UtcPlacement placeOnUtc(double leading, double secondsOfDay)
{
    UtcPlacement place;
    // Past some 3000 years a leading number is no clock reading, and its
    // ms no longer fit a double.
    if (!std::isfinite(leading) || std::fabs(leading) > 1e11 || !(secondsOfDay >= 0.0) || secondsOfDay >= kDay + 1.0) {
        return place;
    }
    const double difference = leading - secondsOfDay;
    // The day count that puts the offset into (-12 h, +12 h].
    const double days = std::ceil((difference - kDay / 2) / kDay);
    place.offset = difference - days * kDay;
    const double whole = std::floor(secondsOfDay);
    place.fraction = secondsOfDay - whole;
    place.second = static_cast<std::int64_t>(whole) + static_cast<std::int64_t>(days) * 86400;
    place.valid = true;
    return place;
}

void surveyLine(LogSurvey& survey, std::string_view line)
{
    ++survey.lines;
    if (!survey.decided) {
        if (isBlankLine(line)) {
            // Blank lines before the first text say nothing of the kind.
            ++survey.untaggedLines;
            return;
        }
        survey.decided = true;
        survey.table = looksLikeTableLine(line);
        if (survey.table) {
            // The blank lines counted so far are rows of the table.
            survey.tags.push_back(TagCount{"", survey.untaggedLines, 0});
            survey.untaggedLines = 0;
        }
    }
    if (survey.table) {
        surveyTableLine(survey, line);
        return;
    }
    LineReading& reading = survey.reading;
    readLogLine(line, reading);
    if (!reading.hasTag) {
        ++survey.untaggedLines;
        return;
    }
    const std::uint16_t tag = tagIndex(survey, reading.tag);
    if (tag == LogSurvey::kOtherTags) {
        ++survey.otherTagLines;
        return;
    }
    TagCount& count = survey.tags[tag];
    ++count.lines;
    if (reading.validTime) {
        ++count.validTime;
        keepTimedLine(survey, reading.leading, reading.secondsOfDay, tag);
    }
}

void compactTimedLines(LogSurvey& survey)
{
    std::vector<TimedLine>& timed = survey.timed;
    const auto bySecond = [](const TimedLine& a, const TimedLine& b) { return a.second < b.second; };
    if (!std::is_sorted(timed.begin(), timed.end(), bySecond)) {
        std::stable_sort(timed.begin(), timed.end(), bySecond);
    }
    std::size_t kept = 0;
    std::size_t run = 0;
    for (std::size_t i = 0; i < timed.size(); ++i) {
        run = (kept > 0 && timed[kept - 1].second == timed[i].second) ? run + 1 : 1;
        if (run > LogSurvey::kLinesPerEpoch) {
            ++survey.linesPastEpochCap;
            continue;
        }
        timed[kept++] = timed[i];
    }
    timed.resize(kept);
    if (!timed.empty()) {
        survey.runSecond = timed.back().second;
        survey.runLength = run;
    }
}
