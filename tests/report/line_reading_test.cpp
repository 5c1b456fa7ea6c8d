// The report's fast reading of a line against the converter's parser, and
// the 12 bytes a timed line is kept in.
#include "report/reading/line_reading.h"
#include "report/reading/log_survey.h"
#include "report/reading/placement.h"
#include "report/reading/timed_line.h"
#include "../random_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>

namespace {

using namespace std::string_literals;

// What both ways must agree on; the values of a valid time bit for bit.
void expectSameReading(const std::string& line, const LineReading& fast, const LineReading& reference)
{
    const std::string shown = testing::PrintToString(line);
    ASSERT_EQ(fast.hasTag, reference.hasTag) << shown;
    ASSERT_EQ(fast.validTime, reference.validTime) << shown;
    if (fast.hasTag) {
        ASSERT_EQ(fast.tag, reference.tag) << shown;
        ASSERT_EQ(fast.tagKey, reference.tagKey) << shown;
    }
    if (fast.validTime) {
        ASSERT_EQ(std::bit_cast<std::uint64_t>(fast.leading), std::bit_cast<std::uint64_t>(reference.leading)) << shown;
        ASSERT_EQ(fast.stampUs, reference.stampUs) << shown;
        ASSERT_EQ(fast.reported, reference.reported) << shown;
    }
}

TEST(LineReadingFast, TakesTheCommonLinesAndDeclinesTheRest)
{
    struct Case {
        std::string line;
        bool taken;
    };
    const Case cases[] = {
        {"1797377400.123456,$GPZDA,233000.25,15,12,2026,00,00*65\r\n", true},
        {"1797377400.1 $GPGGA,000000,4807.038,N\n", true},
        {"1797377400.1,$GPRMC,235960.999,A\n", true}, // a leap second
        {"1797377400.1,$GPRMC,236100.0,A\n", true},   // 61 s: no time
        {"1797377400.1,$GPRMC,240000.0,A\n", true},   // hour 24: no time
        {"1797377400.1,$GPZDA,233000.25*65\n", true}, // no whole field
        {"1797377400.1,$GPZDA,233000.2567\n", true},  // "%6lf" reads 00.256
        {"1797377400.1,$GPGSV,3,1,11,03\n", true},
        {"1797377400.1,,,$GPZDA,,233000\n", true},
        {"1797377400.1,$GPZDA\n", true},
        {"1797377400.1,$GPZDA,2330\0"
         "00\n"s,
         true},
        {"1797377400.1\n", true},                // no tag
        {"$GPZDA,233000.00,15,12,2026\n", true}, // stores nothing
        {"\0x"s, true},
        {"1797377400.1,$GPZDA_TAG_OF_24_BYTES__,233000\n", true},
        {"1797377400.1,$GPZDA_TAG_OF_25_BYTES___,233000\n", false},
        {"8589934591.5,$GPZDA,233000\n", true}, // 2^33 - 1
        {"8589934592.5,$GPZDA,233000\n", false},
        {"1797377400.1234567,$GPZDA,233000\n", false}, // seven decimals
        {"1484006981609,$GPZDA,233000\n", false},      // no point
        {"0.5,$GPZDA,233000\n", false},
        {"1.5$GPZDA,233000\n", false},
        {" 1.5,$GPZDA,233000\n", false},
        {"-1.5,$GPZDA,233000\n", false},
        {"1.5e3,$GPZDA,233000\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        LineReading fast;
        LineReading reference;
        EXPECT_EQ(readLogLineFast(c.line, fast), c.taken) << testing::PrintToString(c.line);
        readLogLineReference(c.line, reference);
        if (c.taken) {
            expectSameReading(c.line, fast, reference);
        }
    }
}

// Lines of the common shape with pieces that lean towards where the two
// ways could part: stamps of every length, separators of every kind, tags
// near the record's length, times near their limits, NULs and stray bytes.
class CommonLineGenerator : RandomText {
public:
    explicit CommonLineGenerator(std::uint64_t seed) : RandomText(seed) {}

    std::string next()
    {
        std::string line = chance(5) ? oneOf(kStrayStarts) : "";
        line += std::string(1, static_cast<char>('1' + pick(9))) + digits(pick(11));
        if (chance(95)) {
            line += "." + digits(pick(8));
        }
        line += separators() + tag() + separators() + timeField();
        for (std::size_t field = pick(3); field > 0; --field) {
            line += separators() + digits(pick(4));
        }
        if (chance(10)) {
            line.insert(pick(line.size() + 1), 1, '\0');
        }
        if (chance(10)) {
            line[pick(line.size())] = "0123456789.+-,$*e \t\rx\xff"[pick(21)];
        }
        return line + (chance(80) ? "\r\n" : "");
    }

private:
    static constexpr const char* kStrayStarts[] = {" ", "+", "0", "$", "nan,", ","};

    std::string separators()
    {
        static const char* const kSeparators[] = {",", ",", ",", " ", "\t", ",,", ", ", "\r", ""};
        return oneOf(kSeparators);
    }

    std::string tag()
    {
        static const char* const kTags[] = {"$GPZDA", "$GPGSV", "!AIVDM", "$", "x", "123456", "$GP\xc3\xa9"};
        if (chance(10)) {
            return std::string(23 + pick(3), 'T');
        }
        return oneOf(kTags);
    }

    std::string timeField()
    {
        static const char* const kFields[] = {"235960.999", "235961",      "240000",  "236000", "000000", "2359",
                                              "235959.",    "235959.1234", "235959x", "3",      ""};
        if (chance(30)) {
            return oneOf(kFields);
        }
        std::string field = digits(6);
        return chance(70) ? field + "." + digits(pick(5)) : field;
    }
};

TEST(Differential, LineReadingFastAgreesWithTheParser)
{
    CommonLineGenerator generator(20261216);
    std::size_t taken = 0;
    std::size_t valid = 0;
    for (std::size_t i = 0; i < sampleCount(); ++i) {
        const std::string line = generator.next();
        LineReading fast;
        if (!readLogLineFast(line, fast)) {
            continue;
        }
        LineReading reference;
        readLogLineReference(line, reference);
        expectSameReading(line, fast, reference);
        ++taken;
        valid += fast.validTime ? 1 : 0;
    }
    // The generator must reach the fast path, and both of its answers.
    EXPECT_GT(taken, sampleCount() / 3);
    EXPECT_GT(valid, sampleCount() / 20);
    EXPECT_LT(valid, taken / 2 + taken / 4);
}

// Every field at its ends survives the packing, and the seconds of day
// come back as the parser sums them.
TEST(TimedLine, KeepsItsFieldsAndTheParsersSecondsOfDay)
{
    for (const std::int64_t stamp : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{100000000000000000},
                                     std::int64_t{-100000000000000000}, std::int64_t{1797377400123456}}) {
        for (const std::uint32_t reported : {0U, (1439U << 16) | 60999U, (720U << 16) | 1234U}) {
            for (const std::uint16_t tag : {std::uint16_t{0}, std::uint16_t{999}, std::uint16_t{1023}}) {
                const TimedLine line(stamp, reported, tag);
                EXPECT_EQ(line.stampUs(), stamp);
                EXPECT_EQ(line.reported(), reported);
                EXPECT_EQ(line.tag(), tag);
            }
        }
    }
    for (int hours = 0; hours < 24; ++hours) {
        for (int minutes = 0; minutes < 60; minutes += 7) {
            for (int ms = 0; ms < 61000; ms += 37) {
                SentenceFields fields;
                fields.hours = hours;
                fields.minutes = minutes;
                fields.seconds = static_cast<double>(ms) / 1000.0;
                const TimedLine line(0, reportedCode(hours, minutes, fields.seconds), 0);
                ASSERT_EQ(std::bit_cast<std::uint64_t>(secondsOfDayOf(line, false)),
                          std::bit_cast<std::uint64_t>(computeSecondsOfDay(fields)))
                    << hours << ":" << minutes << " " << ms;
            }
        }
    }
}

// The survey finds a tag again by its first eight bytes: tags that share
// them, of eight bytes and more, are counted apart, in turn and in runs.
TEST(Survey, TagsThatShareTheirFirstEightBytesStayApart)
{
    const char* const tags[] = {"$PQTMIMU", "$PQTMIMUTYPE", "$PQTMIM", "$PQTMIMUTYPE_AND_MORE", "$PQTMIMU"};
    LogSurveyor surveyor;
    for (int round = 0; round < 3; ++round) {
        for (const char* tag : tags) {
            surveyLine(surveyor, "1.5," + std::string(tag) + ",1\n");
            surveyLine(surveyor, "1.5," + std::string(tag) + ",1\n");
        }
    }
    const LogSurvey survey = finishSurvey(std::move(surveyor));
    ASSERT_EQ(survey.tags.size(), 4U);
    for (const TagCount& count : survey.tags) {
        EXPECT_EQ(count.lines, count.tag == "$PQTMIMU" ? 12U : 6U) << count.tag;
    }
}

// Stamps that lean towards a day count's edge (an offset of 12 h, within a
// few ms or us), every ms of a second, leap seconds, both signs and the
// largest stamps, for a log and for a table.
TEST(Differential, PlaceLineFastAgreesWithTheDoubles)
{
    std::mt19937_64 random(20261217);
    constexpr std::int64_t kDayUs = 86400000000;
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < sampleCount(); ++i) {
        const bool table = random() % 4 == 0;
        const std::uint32_t minute = static_cast<std::uint32_t>(random() % (table ? 1441 : 1440));
        // A table's time of day is below 86401 s.
        const std::uint32_t seconds = minute == 1440 ? 0 : static_cast<std::uint32_t>(random() % (table ? 60 : 61));
        const std::uint32_t ms = static_cast<std::uint32_t>(i % 1000) + seconds * 1000;
        const std::uint32_t reported = minute << 16 | ms;
        const std::int64_t ofDayUs = (static_cast<std::int64_t>(minute) * 60000 + ms) * 1000;
        const auto days = static_cast<std::int64_t>(random() % 2400000) - 1200000;
        std::int64_t stamp = ofDayUs + days * kDayUs;
        switch (random() % 4) {
        case 0: // an offset near 12 h
            stamp += kDayUs / 2 + static_cast<std::int64_t>(random() % 4001) - 2000;
            break;
        case 1: // the same, within a few us
            stamp += kDayUs / 2 + static_cast<std::int64_t>(random() % 21) - 10;
            break;
        default: // anywhere in the day
            stamp += static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(kDayUs)) - kDayUs / 2;
        }
        stamp = std::clamp<std::int64_t>(stamp, -100000000000000000, 100000000000000000);
        const TimedLine line(stamp, reported, 0);
        const LinePlacement fast = placeLineFast(line, table);
        const LinePlacement reference = placeLineReference(line, table);
        if (fast.second != reference.second ||
            std::bit_cast<std::uint32_t>(fast.fraction) != std::bit_cast<std::uint32_t>(reference.fraction)) {
            ADD_FAILURE() << "stamp " << stamp << " us, minute " << minute << ", ms " << ms << (table ? ", table" : "")
                          << ": " << fast.second << " " << fast.fraction << " against " << reference.second << " "
                          << reference.fraction;
            if (++mismatches > 10) {
                return;
            }
        }
    }
}

} // namespace
