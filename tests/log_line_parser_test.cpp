/*
 * Feeds single log lines to the parser and to its reference and compares the resulting record with
 * a table of expected values. Each table case starts from the same filled record, as if another
 * line had been parsed before, because a field the line does not reach must keep its old value.
 * Two more tests cover what the table cannot: a NaN, which compares unequal even to itself, and
 * the replacement of commas on its own.
 */
#include "parse/log_line_parser.h"
#include "sentence_fields_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct ParseCase {
    const char* name;
    // A std::string rather than a plain literal, since one case carries a NUL inside its text and
    // others are built from repeated characters.
    std::string line;
    double leadingValue;
    std::string tag;
    int hours;
    int minutes;
    double seconds;
};

// The time is read as up to two characters of hours, two of minutes and six of seconds, blanks
// before a field not counted: 123456.7891 gives 12, 34 and 56.789, and the last 1 is left over. A
// field can also end early: 073.19 gives 07, then 3 because the point stops it, then .19.
const ParseCase kCases[] = {
    {"zda_with_crlf", "1734.25,$GPZDA,123456.78,15,12,2026,00,00*6A\r\n", 1734.25, "$GPZDA", 12, 34, 56.78},
    {"space_after_number", "1734.5 $GPZDA,235959.00,15,12,2026*6A\n", 1734.5, "$GPZDA", 23, 59, 59.0},
    {"three_digit_fraction", "5 $GPZDA 123456.789\n", 5.0, "$GPZDA", 12, 34, 56.789},
    {"fraction_cut_after_six_chars", "5 $GPZDA 123456.7891\n", 5.0, "$GPZDA", 12, 34, 56.789},
    {"whole_seconds", "5,$GPZDA,123456,15\n", 5.0, "$GPZDA", 12, 34, 56.0},
    {"empty_time_field_reads_the_date", "5,$GPZDA,,15,12,2026,00,00\n", 5.0, "$GPZDA", 15, 12, 2026.0},
    {"no_number_matches_nothing", "$GPZDA,123456.78,15\n", kPrevLeading, kPrevTag, kPrevHours, kPrevMinutes,
     kPrevSeconds},
    {"empty_line", "\n", kPrevLeading, kPrevTag, kPrevHours, kPrevMinutes, kPrevSeconds},
    {"blank_line", "  \t \r\n", kPrevLeading, kPrevTag, kPrevHours, kPrevMinutes, kPrevSeconds},
    {"number_and_tag_only", "9.5,$GPTXT\n", 9.5, "$GPTXT", kPrevHours, kPrevMinutes, kPrevSeconds},
    {"number_only", "-2\n", -2.0, kPrevTag, kPrevHours, kPrevMinutes, kPrevSeconds},
    {"satellite_count_as_time", "5,$GPGSV,3,1,12,01,40,083,46\n", 5.0, "$GPGSV", 3, 1, 12.0},
    {"sign_counts_in_width", "5 $G -12345\n", 5.0, "$G", -1, 23, 45.0},
    {"whitespace_inside_time", "5 $G 12 34 56.5\n", 5.0, "$G", 12, 34, 56.5},
    {"exponent_in_number", "1e5 $G 123456\n", 100000.0, "$G", 12, 34, 56.0},
    // Rounded twice (to 64 bits, then to 53) by an x87 unit at full precision.
    // clang-format off
    {"quotient_rounded_once", "12041.487752 $G 123456\n", 12041.487752, "$G", 12, 34, 56.0},
    {"hex_number_and_inf_seconds", "0x1p3 $G 1234inf\n", 8.0, "$G", 12, 34, INFINITY},
    {"partial_number_leaves_the_rest_as_tag", "100ergs $X 123456.7\n", 100.0, "rgs", kPrevHours, kPrevMinutes, kPrevSeconds},
    {"no_final_line_feed", "3,$GPZDA,040506.5", 3.0, "$GPZDA", 4, 5, 6.5},
    {"nul_ends_the_text", std::string("5 $GPZDA 12") + '\0' + "3456,x\n", 5.0, "$GPZDA", 12, kPrevMinutes, kPrevSeconds},
    {"long_tag_is_cut_and_time_still_read", "5 " + std::string(1000, 'T') + " 123456\n", 5.0, std::string(24, 'T'), 12, 34, 56.0},
    {"long_line", "5 $GPZDA 123456 " + std::string(5000, 'x') + "\n", 5.0, "$GPZDA", 12, 34, 56.0},
    // Added the other way round, 3600 + (120 + 3.4565) lands one unit lower.
    {"seconds_added_last", "1 $G 01023.4565\n", 1.0, "$G", 1, 2, 3.4565},
    {"hours_past_a_day", "5 $G 250000\n", 5.0, "$G", 25, 0, 0.0},
    {"minutes_past_an_hour", "5 $G 007000\n", 5.0, "$G", 0, 70, 0.0},
    // Fields of other sentences read as the time of day.
    {"latitude_leaves_seconds_without_a_digit_before_the_point", "5,$GPGLL,5958.180,N,02324.206,E*4D\n", 5.0,
     "$GPGLL", 59, 58, 0.18},
    {"widths_cut_a_depth", "5,$IIDBT,073.19,f,022.31,M*2B\n", 5.0, "$IIDBT", 7, 3, 0.19},
    {"point_stops_the_minutes", "5,$IIVPW,1.84,N,,*0C\n", 5.0, "$IIVPW", 1, kPrevMinutes, kPrevSeconds},
    {"sign_in_the_hours", "5,$IIVPW,-2.68,N,,*20\n", 5.0, "$IIVPW", -2, kPrevMinutes, kPrevSeconds},
    {"letter_stops_the_hours", "5,$IIVHW,,T,,M,06.26,N*5B\n", 5.0, "$IIVHW", kPrevHours, kPrevMinutes, kPrevSeconds},
    {"letter_ends_the_seconds", "5,!AIVDM,1,1,,,13B54H0v,0*6A\n", 5.0, "!AIVDM", 1, 1, 13.0},
    {"lone_point_as_seconds", "5 $G 1234.,x\n", 5.0, "$G", 12, 34, kPrevSeconds},
    {"lone_sign_matches_nothing", "-,$GPZDA,123456\n", kPrevLeading, kPrevTag, kPrevHours, kPrevMinutes, kPrevSeconds},
    {"number_without_a_digit_before_the_point", "-.5 $G 123456\n", -0.5, "$G", 12, 34, 56.0},
};
// clang-format on

using Parser = void (*)(std::string_view, SentenceFields&);

void expectCase(const ParseCase& c, Parser parse)
{
    // Filled anew for each call, so that neither the case before nor the other parser can supply a
    // value this one failed to store.
    SentenceFields fields = previousRecord();
    parse(c.line, fields);
    // Compared exactly, without a tolerance: a result one unit off in the last place must fail,
    // which the cases about rounding rely on.
    EXPECT_EQ(fields.leadingValue, c.leadingValue);
    EXPECT_EQ(std::string(fields.tag), c.tag);
    EXPECT_EQ(fields.hours, c.hours);
    EXPECT_EQ(fields.minutes, c.minutes);
    EXPECT_EQ(fields.seconds, c.seconds);
    // Hours and minutes are summed as integers and the seconds added last, so only that addition
    // can round: 1, 2 and 3.4565 give 3720 + 3.4565. Lines that store nothing are checked too, so
    // the kept secondsOfDay must fit the kept fields.
    EXPECT_EQ(fields.secondsOfDay, static_cast<double>(c.hours * 3600 + c.minutes * 60) + c.seconds);
}

TEST(LogLineParser, TableOfLines)
{
    for (const ParseCase& c : kCases) {
        SCOPED_TRACE(c.name);
        expectCase(c, parseLogLine);
        // The reference is held to the same table because other tests take its result as the
        // expected one.
        expectCase(c, parseLogLineReference);
    }
}

TEST(LogLineParser, SignedNotANumberKeepsItsSign)
{
    SentenceFields fields;
    parseLogLine("-nan $G 123456\n", fields);
    EXPECT_TRUE(std::isnan(fields.leadingValue));
    // Comparing with zero could not show the sign, since any ordered comparison with a NaN is
    // false.
    EXPECT_TRUE(std::signbit(fields.leadingValue));
}

TEST(LogLineParser, ReplaceFieldSeparatorsStopsAtTheFirstLineFeed)
{
    char text[] = "1,$GPZDA,,x\r\n,a,b";
    replaceFieldSeparators(text);
    // Three commas become blanks, one for one, so the text keeps its length. The carriage return
    // does not end the replacement; the line feed does, and the two commas after it stay.
    EXPECT_STREQ(text, "1 $GPZDA  x\r\n,a,b");
}

} // namespace
