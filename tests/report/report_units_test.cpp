// The report's pieces: the Theil-Sen slope against every pair sorted, the
// reading of a line against the converter's parser, the tag escape.
#include "report/output/escape.h"
#include "report/analysis/epochs.h"
#include "report/analysis/quantiles.h"
#include "report/analysis/theil_sen.h"
#include "report/reading/line_reading.h"
#include "report/reading/log_survey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

namespace {

// Compares the fast slope with the reference on random data of one to four segments and true
// slopes from -1.0 to 1.22. The fixed seed makes a failing trial repeatable.
TEST(TheilSen, FastAgreesWithEveryPairSorted)
{
    std::mt19937_64 random(5);
    std::normal_distribution<double> noise(0.0, 1.0);
    // Trials below 45 have at most 4 segments of 301 points, 4 * 45,150 = 180,600 pairs within
    // segments, and so stay under the limit named below. Later ones draw up to 1501 points a
    // segment, as many as 1,125,750 pairs.
    for (int trial = 0; trial < 60; ++trial) {
        SegmentedPoints points;
        const int segments = 1 + trial % 4;
        const double slope = (trial % 7) * 0.37 - 1.0;
        for (int s = 0; s < segments; ++s) {
            // Recorded before the segment's points are added, so it is the index of the first of
            // them; the sort below starts there.
            points.segmentStart.push_back(points.x.size());
            // Past 200,000 pairs the fast path bisects; below it sorts them all.
            const int count = 2 + static_cast<int>(random() % (trial < 45 ? 300 : 1500));
            // x restarts at zero and y gets a level of 100 * s, so a slope taken across two
            // segments would say nothing about the true one.
            double x = 0;
            for (int i = 0; i < count; ++i) {
                // Equal x now and then, some wild outliers, coarse y (ties).
                x += (random() % 5 == 0) ? 0.0 : 0.5 + static_cast<double>(random() % 3);
                double y = 100.0 * s + slope * x + noise(random);
                if (random() % 10 == 0) {
                    y += 1000.0 * noise(random);
                }
                // Whole-number y values make many pairs share exactly the same slope, which tests
                // how ties around the median are handled.
                if (trial % 3 == 0) {
                    y = std::round(y);
                }
                points.x.push_back(x);
                points.y.push_back(y);
            }
            // The order the function asks for: by x, equal x by y.
            const std::size_t begin = points.segmentStart.back();
            std::vector<std::pair<double, double>> sorted;
            for (std::size_t i = begin; i < points.x.size(); ++i) {
                sorted.emplace_back(points.x[i], points.y[i]);
            }
            // Pairs compare by x first and then by y: (2, 5) and (2, 3) come out as (2, 3), (2,
            // 5).
            std::sort(sorted.begin(), sorted.end());
            for (std::size_t i = 0; i < sorted.size(); ++i) {
                points.x[begin + i] = sorted[i].first;
                points.y[begin + i] = sorted[i].second;
            }
        }
        const TheilSen reference = theilSenSlopeReference(points);
        const TheilSen fast = theilSenSlopeFast(points, 1e-9);
        ASSERT_EQ(fast.valid, reference.valid);
        ASSERT_EQ(fast.pairs, reference.pairs) << trial;
        // The fixed part of the tolerance, 1e-8, is ten times the 1e-9 handed to the fast
        // function; the relative part matters only for large slopes.
        EXPECT_NEAR(fast.slope, reference.slope, 1e-8 + 1e-11 * std::fabs(reference.slope)) << trial;
    }
}

// All three points share x = 1, so each pair would divide by zero. Both functions must say there
// is no slope. The last {0} makes the points one segment starting at index 0.
TEST(TheilSen, NoPairWithDifferentX)
{
    SegmentedPoints points{{1.0, 1.0, 1.0}, {0.0, 5.0, 9.0}, {0}};
    EXPECT_FALSE(theilSenSlopeFast(points, 1e-9).valid);
    EXPECT_FALSE(theilSenSlopeReference(points).valid);
}

// Ties, runs of equal values, a count of one and two, and quantiles that
// share an order statistic or fall on neighbours.
TEST(Quantiles, FastAgreesWithSortingOnce)
{
    std::mt19937_64 random(11);
    const std::vector<std::vector<double>> qs = {
        {0.05, 0.25, 0.5, 0.75, 0.95}, {0.25, 0.5, 0.75}, {0.5}, {0.0, 0.0, 1.0}, {0.5, 0.5, 0.51}, {0.1, 0.9, 1.0}};
    for (int trial = 0; trial < 400; ++trial) {
        const std::size_t n = trial < 20 ? static_cast<std::size_t>(trial) : 1 + random() % 3000;
        std::vector<double> values(n);
        for (double& v : values) {
            v = trial % 3 == 0 ? static_cast<double>(random() % 7)
                               : std::ldexp(static_cast<double>(random() % 100000), -7);
        }
        for (const std::vector<double>& q : qs) {
            std::vector<double> fastValues = values;
            std::vector<double> referenceValues = values;
            std::vector<double> fast(q.size());
            std::vector<double> reference(q.size());
            quantilesFast(fastValues, q, fast);
            quantilesReference(referenceValues, q, reference);
            for (std::size_t i = 0; i < q.size(); ++i) {
                EXPECT_EQ(std::bit_cast<std::uint64_t>(fast[i]), std::bit_cast<std::uint64_t>(reference[i]))
                    << "n " << n << ", q " << q[i];
            }
        }
    }
}

TEST(LineReading, TimeOnlyFromAWholeFirstDataField)
{
    struct Case {
        const char* line;
        bool hasTag;
        bool validTime;
        const char* tag;
        double secondsOfDay;
    };
    const Case cases[] = {
        {"1797377400.1,$GPZDA,233000.25,15,12,2026,00,00*65\r\n", true, true, "$GPZDA", 84600.25},
        {"1797377400.1 $GPGGA,000000,4807.038,N\n", true, true, "$GPGGA", 0.0},
        {"1797377400.1,$GPRMC,235960.5,A\n", true, true, "$GPRMC", 86400.5},     // a leap second
        {"1797377400.1,$GPGSV,3,1,11,03,03,111,00\n", true, false, "$GPGSV", 0}, // 3, 1, 11 is no time
        {"1797377400.1,$GPGLL,4916.45,N,12311.12,W,225444,A\n", true, false, "$GPGLL", 0},
        {"1797377400.1,$GNGSA,A,3,04,05\n", true, false, "$GNGSA", 0},
        {"1797377400.1,$GPZDA,,15,12,2026\n", true, false, "$GPZDA", 0}, // empty time field
        {"1797377400.1,$GPZDA,245959.00\n", true, false, "$GPZDA", 0},   // hour 24
        {"1797377400.1,$GPZDA,236059.00\n", true, false, "$GPZDA", 0},   // minute 60
        {"1797377400.1,$GPZDA,2359\n", true, false, "$GPZDA", 0},
        {"1797377400.1,$GPZDA,235959x\n", true, false, "$GPZDA", 0},
        {"$GPZDA,235959.00,15,12,2026\n", false, false, "", 0}, // no number in front
        {"\n", false, false, "", 0},
        {"nan,$GPZDA,120000.00\n", true, false, "$GPZDA", 0}, // no finite leading number
        {"1.5,!AIVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0*5C\n", true, false, "!AIVDM", 0},
    };
    for (const Case& c : cases) {
        LineReading reading;
        readLogLine(c.line, reading);
        EXPECT_EQ(reading.hasTag, c.hasTag) << c.line;
        EXPECT_EQ(reading.validTime && reading.finiteLeading, c.validTime) << c.line;
        EXPECT_EQ(std::string(reading.tag), c.tag) << c.line;
        if (c.validTime) {
            EXPECT_DOUBLE_EQ(secondsOfDayOf(TimedLine(reading.stampUs, reading.reported, 0), false), c.secondsOfDay)
                << c.line;
        }
    }
}

// A table line is exactly two numbers, the second within a day: a third number, a tag, or 90000 s,
// which is past 86400, rules it out.
TEST(LineReading, TableLines)
{
    EXPECT_TRUE(looksLikeTableLine("1797377400.055     84600.000\n"));
    EXPECT_TRUE(looksLikeTableLine("       0.000        0.000\r\n"));
    EXPECT_FALSE(looksLikeTableLine("1797377400.055,$GPZDA,233000.00\n"));
    EXPECT_FALSE(looksLikeTableLine("1797377400.055 84600.000 5\n"));
    EXPECT_FALSE(looksLikeTableLine("1797377400.055 90000.000\n"));
}

TEST(Placement, OffsetIsTakenModuloADayAroundZero)
{
    // 23:59:59.9 reported, stamped 0.2 s later just after midnight.
    const UtcPlacement late = placeOnUtc(1797379200.1, 86399.9);
    ASSERT_TRUE(late.valid);
    EXPECT_NEAR(late.offset, 0.2, 1e-6);
    // The second is that of the sentence, not of the PC clock: 1797379200.1 - 0.2 = 1797379199.9,
    // which lies in the last second before midnight.
    EXPECT_EQ(late.second, 1797379199);
    // A PC clock 11 hours behind and 11 hours ahead.
    EXPECT_NEAR(placeOnUtc(1797379200.0 - 39600.0, 0.0).offset, -39600.0, 1e-6);
    // 39600 s is below the half day of 43200 s, so the sign survives. A clock 13 hours ahead would
    // come out as 11 hours behind.
    EXPECT_NEAR(placeOnUtc(1797379200.0 + 39600.0, 0.0).offset, 39600.0, 1e-6);
    // Near 1e300 neighbouring doubles lie far more than a day apart, so no second of the day can
    // be told.
    EXPECT_FALSE(placeOnUtc(1e300, 0.0).valid);
    EXPECT_FALSE(placeOnUtc(INFINITY, 0.0).valid);
}

// Each epoch's first line in integer microseconds, for the fit: its stamp
// since the first epoch's and its offset, exact for stamps of six decimals,
// across a midnight and a leap second, and the doubles as the parser's.
TEST(EpochTable, GivesTheFitIntegerMicroseconds)
{
    const char* const lines[] = {
        "1797379199.300001,$GPZDA,235959.25\n",  // 50.001 ms late
        "1797379199.200000,$GPZDA,235959.25\n",  // the epoch's first line: 50 ms early
        "1797379200.123457,$GPZDA,235960.125\n", // a leap second joins the next day's first
        "1797379201.999999,$GPZDA,000001.999\n",
    };
    LogSurveyor surveyor;
    for (const char* line : lines) {
        surveyLine(surveyor, line);
    }
    LogSurvey survey = finishSurvey(std::move(surveyor));
    const EpochTable epochs = buildEpochs(survey.tags, survey.table, std::move(survey.timed));
    ASSERT_EQ(epochs.size(), 3U);
    const std::int64_t since[] = {0, 923457, 2799999};
    const std::int64_t offset[] = {-50000, -1543, 999};
    for (std::size_t e = 0; e < 3; ++e) {
        EXPECT_EQ(epochs.sinceFirstUs(e), since[e]) << e;
        EXPECT_EQ(epochs.offsetUs(e), offset[e]) << e;
    }
    EXPECT_EQ(epochs.epoch(0).leading, 1797379199.2);
    EXPECT_EQ(epochs.epoch(1).second, epochs.epoch(2).second - 1);
}

TEST(EscapeTag, ValidUtf8StaysOtherBytesAreEscaped)
{
    EXPECT_EQ(escapeTag("$GPZDA"), "$GPZDA");
    EXPECT_EQ(escapeTag("$GP\xc3\xa9"), "$GP\xc3\xa9"); // é
    EXPECT_EQ(escapeTag("$GP\xff"), "$GP\\xFF");
    EXPECT_EQ(escapeTag("$GP\xc3"), "$GP\\xC3");             // cut sequence
    EXPECT_EQ(escapeTag("\xc0\xaf"), "\\xC0\\xAF");          // overlong
    EXPECT_EQ(escapeTag("\xed\xa0\x80"), "\\xED\\xA0\\x80"); // surrogate
    EXPECT_EQ(escapeTag(std::string("a\0b\x1b", 4)), "a\\x00b\\x1B");
    EXPECT_EQ(escapeTag("a\\b"), "a\\\\b");
}

} // namespace
