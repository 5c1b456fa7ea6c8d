// The check that a line's time is its first data field whole: the fast way
// from where the parser read the tag against the line split from its start.
#include "parse/log_line_parser.h"
#include "report/reading/time_field.h"
#include "../random_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace {

using namespace std::string_literals;

// The line through the fast parser on a record of values it never stores,
// as the report reads it; false where the parser declined or stored no tag.
bool parseFast(std::string_view line, SentenceFields& fields, std::string_view& tagRead)
{
    fields = SentenceFields{};
    fields.hours = INT32_MIN;
    fields.minutes = INT32_MIN;
    fields.seconds = std::numeric_limits<double>::quiet_NaN();
    TypedLine typed;
    return parseLogLineFast(line, fields, typed, tagRead) && !tagRead.empty();
}

TEST(TimeField, BothWaysOnLinesThatShowTheRule)
{
    struct Case {
        std::string line;
        bool whole;
    };
    const Case cases[] = {
        // clang-format off
        {"1797377400.1,$GPZDA,233000.25,15,12,2026\r\n", true},
        {"  1.5 \t$GPGGA ,, 000000\n", true},
        {"1.5,$GPRMC,235960.\n", true},
        {"1.5,$GPZDA,235959.00;\n", false},
        {"1.5,$GPZDA,235959.-\n", false},
        {"1.5,$GPZDA,2359\n", false},
        {"1.5,$GPGSV,3,1,11,03\n", false},
        {"1.5,$GPZDA,2359\0" "59.00\n"s, false}, // the text ends at the NUL
        {"1.5,$GPZDA,235959\0" "x\n"s, true},
        {"1.5,$GPZDA\0,235959\n"s, false},
        {"1.5,$GPZDA_A_TAG_LONGER_THAN_THE_RECORD,123456\n", true},
        // A tag right after the number's digits: number and tag are the
        // first field, and the field after the tag must repeat the tag.
        {"1.5$GPZDA,123456\n", false},
        {"1.5+0 +0 000005\n", true},
        {"nan(x)123456 123456 123456\n", true},
        {"nan(x)123456 123456 993456\n", false},
        {"1.5+0 +0\n", false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SentenceFields fields;
        std::string_view tagRead;
        ASSERT_TRUE(parseFast(c.line, fields, tagRead)) << c.line;
        EXPECT_EQ(wholeTimeFieldReference(c.line, fields), c.whole) << c.line;
        EXPECT_EQ(wholeTimeFieldFast(c.line, tagRead, fields), c.whole) << c.line;
    }
}

// Lines made of pieces that lean towards where the two ways could part: a
// tag with or without a separator before it, time fields that are almost
// times, separators of every kind, NULs and stray bytes anywhere.
class FieldLineGenerator : RandomText {
public:
    explicit FieldLineGenerator(std::uint64_t seed) : RandomText(seed) {}

    std::string next()
    {
        static const char* const kNumbers[] = {"1797377400.1", "1.5",    "12",       "-3", "+0.5", ".5",
                                               "nan",          "nan(x)", "-NAN(12)", "0",  "7."};
        static const char* const kTags[] = {"$GPZDA", "+0",     "-0",
                                            "+1",     "00",     "123456",
                                            "x",      "$GPGSV", "$GPZDA_A_TAG_LONGER_THAN_THE_RECORD",
                                            "!AIVDM", "$"};
        std::string line = chance(20) ? separators() : "";
        line += oneOf(kNumbers);
        line += chance(30) ? "" : separators();
        line += oneOf(kTags);
        for (int field = 0; field < 3; ++field) {
            line += separators() + timeLike();
        }
        if (chance(10)) {
            line.insert(pick(line.size() + 1), 1, '\0');
        }
        if (chance(10)) {
            line[pick(line.size())] = "0123456789.+-,$ \t\rx"[pick(19)];
        }
        return line + (chance(50) ? "\n" : "");
    }

private:
    std::string separators()
    {
        static const char* const kSeparators[] = {" ", ",", "\t", ", ", ",,", "\r", " \v\f,"};
        return oneOf(kSeparators);
    }

    std::string timeLike()
    {
        static const char* const kFields[] = {"+0",     "12",      "3",       "",   "2359",
                                              "000005", "235959x", "235960.", "..", "1234567"};
        switch (pick(4)) {
        case 0:
            return oneOf(kFields);
        case 1:
            return digits(6);
        case 2:
            return digits(6) + "." + digits(pick(4));
        default:
            return digits(pick(8));
        }
    }
};

TEST(Differential, WholeTimeFieldFastAgreesWithReference)
{
    FieldLineGenerator generator(20261215);
    std::size_t whole = 0;
    for (std::size_t i = 0; i < sampleCount(); ++i) {
        const std::string line = generator.next();
        SentenceFields fields;
        std::string_view tagRead;
        if (!parseFast(line, fields, tagRead)) {
            continue;
        }
        const bool reference = wholeTimeFieldReference(line, fields);
        ASSERT_EQ(wholeTimeFieldFast(line, tagRead, fields), reference) << testing::PrintToString(line);
        whole += reference ? 1 : 0;
    }
    // The generator must reach both answers.
    EXPECT_GT(whole, sampleCount() / 100);
    EXPECT_LT(whole, sampleCount() / 2);
}

} // namespace
