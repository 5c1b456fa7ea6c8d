// NAN(n-char-sequence) read by the C standard's rule in the fast parser,
// the reference and the long-line summary alike, whatever the C library.
#include "common/not_a_number.h"
#include "io/long_line_summary.h"
#include "parse/log_line_parser.h"

#include "debian13/odd_numbers.h"
#include "host_sscanf.h"
#include "sentence_fields_testing.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

namespace {

// Marks a double left as the line before left it: a subnormal no case reads.
constexpr std::uint64_t kPrev = 0xbad;
constexpr std::uint64_t kNan = 0x7ff8000000000000ULL;
constexpr std::uint64_t kMinusNan = 0xfff8000000000000ULL;

struct NanCase {
    const char* name;
    std::string line;
    std::uint64_t leadingBits; // kPrev: kPrevLeading
    std::string tag;
    int hours;
    int minutes;
    std::uint64_t secondsBits; // kPrev: kPrevSeconds
};

// clang-format off
std::uint64_t bitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }
std::uint64_t bitsOf(int whole) { return bitsOf(static_cast<double>(whole)); }

const NanCase kCases[] = {
    // clang-format on
    // The table: glibc 2.36 read "nan" and left "(...)" to the tag.
    {"closed_sequence_is_one_number", "nan(abc) $GPZDA 120000.00\n", kNan, "$GPZDA", 12, 0, bitsOf(0)},
    {"empty_sequence_is_one_number", "nan() $GPZDA 120000.00\n", kNan, "$GPZDA", 12, 0, bitsOf(0)},
    {"blank_inside_is_a_matching_failure", "nan(a b) $GPZDA 120000.00\n", kPrev, kPrevTag, kPrevHours, kPrevMinutes,
     kPrev},
    {"comma_inside_is_a_matching_failure", "nan(a,b),$GPZDA,120000.00\n", kPrev, kPrevTag, kPrevHours, kPrevMinutes,
     kPrev},
    {"tag_starts_after_the_parenthesis", "+NaN(xx)Ex))) 0667206\n", kNan, "Ex)))", 6, 67, bitsOf(206)},
    {"width_cuts_the_sequence", "1 $G 1200nan(xy)\n", bitsOf(1), "$G", 12, 0, kPrev},
    {"sequence_inside_the_width", "1 $G 1200nan(x)\n", bitsOf(1), "$G", 12, 0, kNan},
    {"signed_sequence_inside_the_width", "1 $G 1200-nan()\n", bitsOf(1), "$G", 12, 0, kMinusNan},
    {"unclosed_at_the_end", "nan(\n", kPrev, kPrevTag, kPrevHours, kPrevMinutes, kPrev},
    {"unclosed_before_a_nul", std::string("nan(1\0) $G 123456\n", 18), kPrev, kPrevTag, kPrevHours, kPrevMinutes,
     kPrev},
    {"second_parenthesis_is_the_tag", "nan(a)(b) 123456\n", kNan, "(b)", 12, 34, bitsOf(56)},
    {"plain_nan_then_parenthesis_later", "nan )x( 123456\n", kNan, ")x(", 12, 34, bitsOf(56)},
    {"any_case", "NaN(Z_9),$GPZDA,010203\n", kNan, "$GPZDA", 1, 2, bitsOf(3)},
    // The payload: the sequence as strtoull reads it with base 0.
    {"hex_payload", "-NAN(0x1f) $G 123456\n", kMinusNan | 0x1f, "$G", 12, 34, bitsOf(56)},
    {"octal_payload", "nan(017) $G 123456\n", kNan | 0xf, "$G", 12, 34, bitsOf(56)},
    {"decimal_payload", "nan(12) $G 123456\n", kNan | 12, "$G", 12, 34, bitsOf(56)},
    {"payload_past_64_bits", "nan(18446744073709551616) x\n", 0x7fffffffffffffffULL, "x", kPrevHours, kPrevMinutes,
     kPrev},
    {"payload_cut_to_51_bits", "nan(0x8000000000001) x\n", kNan | 1, "x", kPrevHours, kPrevMinutes, kPrev},
    {"no_payload_where_strtoull_stops_early", "nan(0x) x\n", kNan, "x", kPrevHours, kPrevMinutes, kPrev},
    {"no_payload_for_letters", "nan(abc) x\n", kNan, "x", kPrevHours, kPrevMinutes, kPrev},
    {"no_payload_for_an_octal_eight", "nan(08) x\n", kNan, "x", kPrevHours, kPrevMinutes, kPrev},
    {"seconds_payload", "1 $G 1234nan(7)\n", bitsOf(1), "$G", 12, 34, kNan | 7},
    // Read alike by both glibc versions, and left so.
    {"plain_nan", "-nan $G 123456\n", kMinusNan, "$G", 12, 34, bitsOf(56)},
    {"plain_nan_in_the_seconds", "1 $G 1234nanx\n", bitsOf(1), "$G", 12, 34, kNan},
    {"parenthesis_after_a_blank", "nan (1) 123456\n", kNan, "(1)", 12, 34, bitsOf(56)},
};

::testing::AssertionResult matches(const NanCase& c, const SentenceFields& fields)
{
    SentenceFields expected = previousRecord();
    if (c.leadingBits != kPrev) {
        expected.leadingValue = std::bit_cast<double>(c.leadingBits);
    }
    std::snprintf(expected.tag, sizeof expected.tag, "%s", c.tag.c_str());
    expected.hours = c.hours;
    expected.minutes = c.minutes;
    if (c.secondsBits != kPrev) {
        expected.seconds = std::bit_cast<double>(c.secondsBits);
    }
    expected.secondsOfDay = computeSecondsOfDay(expected);
    if (sameRecord(fields, expected)) {
        return ::testing::AssertionSuccess();
    }
    char text[300];
    std::snprintf(text, sizeof text, "got %016llx '%s' %d %d %016llx",
                  static_cast<unsigned long long>(bitsOf(fields.leadingValue)), fields.tag, fields.hours,
                  fields.minutes, static_cast<unsigned long long>(bitsOf(fields.seconds)));
    return ::testing::AssertionFailure() << text;
}

TEST(NotANumber, ReadByTheStandardRuleEverywhere)
{
    const auto summary = std::make_unique<LongLineSummary>();
    for (const NanCase& c : kCases) {
        SCOPED_TRACE(c.name);
        SentenceFields fields = previousRecord();
        parseLogLine(c.line, fields);
        EXPECT_TRUE(matches(c, fields)) << "parseLogLine";
        fields = previousRecord();
        parseLogLineReference(c.line, fields);
        EXPECT_TRUE(matches(c, fields)) << "parseLogLineReference";
        startSummary(*summary);
        addToSummary(*summary, c.line.substr(0, c.line.find('\n')));
        fields = previousRecord();
        parseLogLine(finishSummary(*summary), fields);
        EXPECT_TRUE(matches(c, fields)) << "through the long-line summary";
    }
}

// Sequences of every shape strtoull's base 0 knows, against the C library's
// strtod on "nan(...)", which glibc 2.36 and 2.41 read alike. (Not against
// strtoull itself: from glibc 2.38 on, C++ programs get the one that reads
// "0b1" as binary, which strtod's payload does not.)
TEST(NotANumber, PayloadAgreesWithStrtod)
{
    static constexpr char kCharacters[] = "0123456789abcdefxXABCDEFgz_";
    static const char* const kStarts[] = {"", "0", "0x", "0X", "00", "08", "1", "9", "0x0", "0b", "0B1"};
    std::mt19937_64 random(23);
    for (int i = 0; i < 200000; ++i) {
        std::string sequence = kStarts[random() % std::size(kStarts)];
        const auto length = static_cast<std::size_t>(random() % 4 == 0 ? random() % 40 : random() % 6);
        for (std::size_t k = 0; k < length; ++k) {
            sequence += random() % 3 == 0 ? kCharacters[random() % (sizeof kCharacters - 1)]
                                          : static_cast<char>('0' + random() % 10);
        }
        NanPayload payload;
        for (const char c : sequence) {
            payload.add(c);
        }
        const bool negative = random() % 2 == 0;
        const std::string text = (negative ? "-nan(" : "nan(") + sequence + ")";
        char* end = nullptr;
        const double expected = std::strtod(text.c_str(), &end);
        ASSERT_EQ(end, text.c_str() + text.size()) << text;
        ASSERT_EQ(bitsOf(notANumber(negative, payload.bits())), bitsOf(expected)) << text;
        const NanReading reading = readNotANumber(text.data(), text.data() + text.size());
        ASSERT_EQ(reading.match, NanReading::Match::sequence) << text;
        ASSERT_EQ(reading.length, text.size()) << text;
        ASSERT_EQ(bitsOf(reading.value), bitsOf(expected)) << text;
    }
}

// Every odd number of the comparison of the two glibc versions, where the
// leading number and where the seconds are read: the fast parser and the
// long-line summary read it as the reference does, and the reference as the
// host's sscanf does wherever that must hold (host_sscanf.h).
TEST(NotANumber, OddNumbersReadAsTheReferenceAndTheHostReadThem)
{
    const auto summary = std::make_unique<LongLineSummary>();
    std::size_t heldAgainstHost = 0;
    for (const std::string& number : oddNumbers()) {
        for (const std::string& line :
             {number + ",$GPZDA,120000.00\r\n", number + "$GPZDA\n", "1 $G 1234" + number + " 7\n",
              "1 $G 1200" + number + " 7\n", "1 $G 123" + number + "\n"}) {
            SentenceFields reference = previousRecord();
            parseLogLineReference(line, reference);
            SentenceFields fast = previousRecord();
            parseLogLine(line, fast);
            ASSERT_TRUE(sameRecord(fast, reference)) << line;
            startSummary(*summary);
            addToSummary(*summary, line.substr(0, line.find('\n')));
            SentenceFields viaSummary = previousRecord();
            parseLogLine(finishSummary(*summary), viaSummary);
            ASSERT_TRUE(sameRecord(viaSummary, reference)) << line;
            if (hostMustAgree(line)) {
                SentenceFields host = previousRecord();
                parseLogLineHost(line, host);
                ASSERT_TRUE(sameRecord(host, reference)) << "the host's sscanf: " << line;
                ++heldAgainstHost;
            }
        }
    }
    const std::size_t lineCount = oddNumbers().size() * 5;
    std::printf("%zu of %zu lines held against the host's sscanf\n", heldAgainstHost, lineCount);
    // Only lines holding "nan(" may be left out, and only on a host that
    // reads them otherwise: most lines must still meet the host.
    EXPECT_GT(heldAgainstHost, lineCount * 4 / 5);
}

// The probe's result is printed in the test output; where the host follows
// the standard, the reference must read the probe's texts as it does.
TEST(NotANumber, HostSscanfProbe)
{
    const HostProbe& probe = hostSscanfProbe();
    for (const NanProbeCase& c : kNanProbeCases) {
        SentenceFields reference = probeMarks();
        parseLogLineReference(c.text, reference);
        EXPECT_EQ(storedCount(reference), c.stored) << c.text;
        if (c.stored >= 2) {
            EXPECT_STREQ(reference.tag, c.tag) << c.text;
        }
        if (probe.standard) {
            SentenceFields host = probeMarks();
            parseLogLineHost(c.text, host);
            EXPECT_TRUE(sameRecord(reference, host)) << c.text;
        }
    }
}

} // namespace
