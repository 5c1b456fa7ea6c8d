// The fast paths against the plain ones, over many generated inputs that
// lean towards the cases where they could part ways.
#include "common/digit_mask.h"
#include "convert/line_conversion.h"
#include "io/line_feed_search.h"
#include "parse/log_line_parser.h"
#include "host_sscanf.h"
#include "line_conversion_testing.h"
#include "random_text.h"
#include "sentence_fields_testing.h"
#include "format/table_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

class LineGenerator : RandomText {
public:
    explicit LineGenerator(std::uint64_t seed) : RandomText(seed) {}

    std::string next()
    {
        std::string line = leadingNumber() + separator() + tag() + separator() + timeField() + rest();
        if (chance(5)) {
            line.insert(pick(line.size() + 1), 1, '\0');
        }
        if (chance(5)) {
            line[pick(line.size() + 1) % std::max<std::size_t>(line.size(), 1)] = noiseCharacter();
        }
        const int ending = static_cast<int>(pick(10));
        return line + (ending < 5 ? "\n" : ending < 9 ? "\r\n" : "");
    }

private:

    char noiseCharacter()
    {
        static const char kNoise[] = "0123456789.+-eEpPxXinfaINFA ,\t\r\v\f$*#()";
        return kNoise[pick(sizeof kNoise - 1)];
    }

    std::string leadingNumber()
    {
        // clang-format off
        static const char* const kOdd[] = {
            "", "+", "-", ".", ".5", "5.", "-0", "+0.000", "1e5", "1E-3", "1e", "1e+", "2.5e+2x",
            "0x1A", "0x1p-2", "0X.8P1", "0x", "inf", "-INF", "infinity", "nan", "-nan", "nan(12)",
            "100ergs", "$GPZDA", "12.34.56", "00000000000000000000000000001.5", "123456789012345678901234",
            "9007199254740993", "0.1234567890123456789012345", "NaN(abc)", "nan()", "nan(a b)", "-NAN(0x1f)", "nan(",
            "nan(x", "+nan(_)", "nan(18446744073709551616)", "nAn(1)(2)", "nan)", "na(1)",
            "nan(\r)", "nan(\t)", "nan(\xc3\xa9)", "nan(0b1)", "-nan(0x)", "nan(1.5)", "nan(-1)", "nan((1))", "nan\r(1)"};
        // clang-format on
        if (chance(20)) {
            return oneOf(kOdd);
        }
        if (chance(30)) {
            return trickyNumber();
        }
        std::string number = chance(10) ? "-" : "";
        number += digits(1 + pick(11));
        if (chance(90)) {
            number += '.';
            number += digits(pick(13));
        }
        return number;
    }

    // Where a digit-string reader can slip: the point at every place of an
    // eight-byte word, 16 to 20 digits, integers past 2^53, zeros in front,
    // values below 1, and a character behind that could continue the number.
    std::string trickyNumber()
    {
        static const char* const kSigns[] = {"", "", "", "-", "+"};
        static const char* const kFollowers[] = {"",   "",   "",  "e", "E5", "x", "p1",    ".",
                                                 ".5", "e-", "i", "n", "5",  "(", "nan(1)"};
        static const char* const kBig[] = {"9007199254740992",     "9007199254740993",     "9007199254740991.5",
                                           "18446744073709551615", "18446744073709551616", "99999999999999999999"};
        std::string number = oneOf(kSigns);
        switch (pick(4)) {
        case 0:
            number += oneOf(kBig);
            break;
        case 1: // zeros in front, or below 1
            number += std::string(pick(12), '0') + (chance(50) ? "" : digits(1 + pick(4))) + "." + digits(pick(18));
            break;
        default:
            number += digits(1 + pick(19));
            if (chance(85)) {
                number += '.' + digits(pick(20 - std::min<std::size_t>(number.size(), 19)));
            }
            break;
        }
        return number + oneOf(kFollowers);
    }

    std::string separator()
    {
        static const char* const kSeparators[] = {",", " ", ", ", "\t", " ,", ",,", "", "\r", "\v"};
        return chance(80) ? "," : oneOf(kSeparators);
    }

    std::string tag()
    {
        static const char* const kTags[] = {"$GPZDA", "$GNZDA", "$GPRMC", "$GPGGA", "$GPGSV", "$GPTXT", "", "$", "*"};
        if (chance(5)) {
            return std::string(1 + pick(3000), 'T');
        }
        return oneOf(kTags);
    }

    std::string timeField()
    {
        // clang-format off
        static const char* const kOdd[] = {
            "", "12", "1234", "12 34 56", "12\t3456.5", "-12345", "+1+2+3", "12341e", "1234.e", "123456e5",
            "1234inf", "1234nan", "12340x1p3", "1234-.5", "1234+.5", "12345.", "1234.5e1", "12:34:56",
            "ab", "9", "123", "12345", "1234 ", "1234\r", "1234 0x5", "5958.180", "073.19", "1.84", "-2.68",
            "-", "+", ".", "-.", "12-", "1234-", "1234.", "1234-.", "12345B", "1234.5q", "1-2", "-1-2-.5",
            "1234nan(1)", "1200nan(xy)", "1234-nan()", "12nan(", "1234NaN(a)b", "1234nan(", "123nan()", "1234nan(a b)",
            "1234+NAN(0x)", "1234-nan(", "1234+nan()", "1234-nan(1)", "12 34 nan()", "12,34,-nan(_)", "1234nan(\r)",
            "1234nan(\xff)", "1234nan()x", "1234 nan(a)"};
        // clang-format on
        if (chance(25)) {
            return oneOf(kOdd);
        }
        if (chance(20)) { // the six-character width of the seconds against every shape
            static const char* const kSigns[] = {"", "", "-", "+"};
            static const char* const kFollowers[] = {"", ",", " ", "e", "x", ".", "5", "\r"};
            std::string time = digits(4) + oneOf(kSigns) + digits(pick(4));
            if (chance(70)) {
                time += '.' + digits(pick(8));
            }
            return time + oneOf(kFollowers);
        }
        std::string time = digits(6);
        if (chance(85)) {
            time += '.';
            time += digits(pick(7));
        }
        return time;
    }

    std::string rest()
    {
        static const char* const kRests[] = {
            ",15,12,2026,00,00*6A", ",A,4807.038,N,01131.000,E*62", "*6A", "", ",1,08,0.9,545.4,M*47", ",x", " 15 12"};
        return oneOf(kRests);
    }
};

// Lines as receivers' logs hold them beyond the time sentences: a list of
// fields after the tag, so that the pattern may stop at any of its fields
// (a letter, an empty field, a lone sign or point, the end of the line, a
// NUL) or read a field of another kind as the time of day: values with no
// digit before the point, signs, counts of one or three digits, and numbers
// that the two- and six-character widths cut.
class FieldListLineGenerator : RandomText {
public:
    explicit FieldListLineGenerator(std::uint64_t seed) : RandomText(seed) {}

    std::string next()
    {
        std::string line = leadingNumber() + separator() + tag();
        for (std::size_t fields = pick(7); fields > 0; --fields) {
            line += separator() + field();
        }
        if (chance(15)) {
            line.resize(pick(line.size() + 1));
        }
        if (chance(4)) {
            line.insert(pick(line.size() + 1), 1, '\0');
        }
        if (chance(3)) {
            line[pick(line.size() + 1) % std::max<std::size_t>(line.size(), 1)] = static_cast<char>(pick(256));
        }
        const int ending = static_cast<int>(pick(10));
        line += ending < 6 ? "\r\n" : ending < 9 ? "\n" : "";
        // A line as the reader hands it out: up to and including its first line feed.
        return line.substr(0, line.find('\n') + 1 == 0 ? line.size() : line.find('\n') + 1);
    }

private:

    std::string leadingNumber()
    {
        static const char* const kOdd[] = {
            "",        ".5",       "-.5",   "+.25", ".",      "-",  "+",
            "-.",      "5.",       "-0",    "+7",   "5$",     "5#", "5e",
            "5.5.5",   "0x5",      "1e3",   "inf",  "$GPGLL", "#",  ".0000000000000000000001",
            "nan(12)", "nan(a b)", "-NaN()"};
        if (chance(10)) {
            return oneOf(kOdd);
        }
        std::string number = std::to_string(1000000000 + pick(900000000)) + '.';
        return number + digits(1 + pick(6));
    }

    std::string separator()
    {
        static const char* const kOdd[] = {" ", ",,", ", ", "\t", ""};
        return chance(90) ? "," : oneOf(kOdd);
    }

    std::string tag()
    {
        static const char* const kTags[] = {"$GPGLL", "$IIVPW", "$IIVHW", "$GPGSV", "$IIDBT", "!AIVDM",
                                            "$GPVTG", "#",      "$GPRMB", "",       "$GPZDA"};
        return oneOf(kTags);
    }

    std::string sign()
    {
        static const char* const kSigns[] = {"", "", "", "", "-", "+"};
        return oneOf(kSigns);
    }

    std::string field()
    {
        static const char* const kWords[] = {"",   "",    "",      "T", "N",      "A",    "M",     "K",
                                             "f",  "*79", "A*4D",  "-", "+",      ".",    "-.",    "+.",
                                             "e5", "x",   "Name:", "V", "nan(1)", "nan(", "NaN()", "-nan(x)y"};
        static const char* const kFollowers[] = {"",  "",  "",   "",  "",  "*4D", "B", "e", "E5",
                                                 "x", ".", ".5", "i", "n", "-",   "+", ":", "q"};
        switch (pick(6)) {
        case 0:
            return oneOf(kWords);
        case 1: // no digit before the point
            return sign() + '.' + digits(1 + pick(8)) + oneOf(kFollowers);
        case 2: // what the widths cut: one to eight digits, a point anywhere
        {
            std::string number = sign() + digits(1 + pick(8));
            if (chance(60)) {
                number.insert(pick(number.size() + 1), 1, '.');
            }
            return number + oneOf(kFollowers);
        }
        default: { // as in latitudes, depths, speeds, counts
            std::string number = sign() + digits(1 + pick(5));
            if (chance(70)) {
                number += '.';
                number += digits(pick(6));
            }
            return chance(85) ? number : number + oneOf(kFollowers);
        }
        }
    }
};

// Lines of the common shape whose numbers sit where rounding on the typed
// digits could part from rounding the binary value: exact halves in the
// fourth decimal (with zeros after), 16 and 17 significant digits, the 2^33
// edge, carries through nines, zeros in front, values below 1, signs, and
// seconds of every width.
class TypedLineGenerator : RandomText {
public:
    explicit TypedLineGenerator(std::uint64_t seed) : RandomText(seed) {}

    std::string next()
    {
        std::string line = leadingNumber();
        line += pick(4) == 0 ? " " : ",";
        line += "$GPZDA,";
        line += timeField();
        line += pick(2) == 0 ? ",15,12,2026,00,00*6A\r\n" : "\n";
        return line;
    }

private:


    std::string leadingNumber()
    {
        static const char* const kSigns[] = {"", "", "", "", "-", "+"};
        static const char* const kWholes[] = {"8589934591", "8589934592", "8589934593", "4294967296", "0",
                                              "00",         "007",        "9999999999", "999",        "1"};
        std::string number = kSigns[pick(std::size(kSigns))];
        if (pick(3) == 0) {
            number += kWholes[pick(std::size(kWholes))];
        } else {
            number += std::to_string(1 + pick(99));
            number += digits(pick(13));
        }
        if (pick(8) != 0) {
            number += '.';
            number += roundingDecimals(3);
        }
        return number;
    }

    std::string timeField()
    {
        static const char* const kSeconds[] = {"59.999", "59.9995", "5.9995", "1.2345", "1.2355", "0.0005",
                                               "00.000", "9.9996",  "99",     "7",      "123456", "-1.5",
                                               "+1.5",   "59.",     "0.0004", "5.00050"};
        std::string time = pick(10) == 0 ? "-123" : digits(4);
        if (pick(3) == 0) {
            return time.append(kSeconds[pick(std::size(kSeconds))]);
        }
        time += digits(2);
        if (pick(5) != 0) {
            time += '.';
            time += digits(pick(5));
        }
        return time;
    }
};

// How many lines took the fast parser, and how many of those had their
// leading number written from the typed digits.
struct FastPathCounts {
    std::size_t parsed = 0;
    std::size_t typed = 0;
    std::size_t heldAgainstHost = 0;
};

// Each generated line through the fast parser and through the reference,
// counting the fast paths' lines in the same pass: the records must agree
// bit for bit, and the table line written from the typed digits must be
// the one the reference formatter writes. The reference must agree with
// the host's own sscanf wherever the host reads NAN(...) as the standard
// does or the line holds no "nan(" (host_sscanf.h).
template <typename Generator>
void expectFastPathsAgree(Generator& generator, FastPathCounts& counts)
{
    const std::size_t count = sampleCount();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string line = generator.next();
        SentenceFields fast = previousRecord();
        SentenceFields reference = previousRecord();
        TypedLine typed;
        // parseLogLine's dispatch, spelled out to count the fast path's lines.
        if (parseLogLineFast(line, fast, typed)) {
            ++counts.parsed;
        } else {
            parseLogLineReference(line, fast);
        }
        parseLogLineReference(line, reference);
        ASSERT_TRUE(sameRecord(fast, reference)) << "line: \"" << line << "\"";
        if (hostMustAgree(line)) {
            SentenceFields host = previousRecord();
            parseLogLineHost(line, host);
            ASSERT_TRUE(sameRecord(reference, host)) << "the host's sscanf, line: \"" << line << "\"";
            ++counts.heldAgainstHost;
        }
        ASSERT_EQ(tableLine(fast, typed), referenceTableLine(reference)) << "line: \"" << line << "\"";
        char text[kMaxFixedValueLength];
        counts.typed += (typed.leadingValue.valid && formatFixed3TypedFast(typed.leadingValue, text) != nullptr) ? 1
                                                                                                                 : 0;
    }
}

// The comparisons prove little if the fast paths are seldom taken, or the
// host's sscanf seldom asked: the counts of a run of expectFastPathsAgree.
template <typename Generator>
FastPathCounts fastPathCounts(Generator generator)
{
    FastPathCounts counts;
    expectFastPathsAgree(generator, counts);
    EXPECT_GT(counts.heldAgainstHost, sampleCount() * 4 / 5);
    return counts;
}

TEST(Differential, FastParseAgreesWithSscanf)
{
    EXPECT_GT(fastPathCounts(LineGenerator(20261215)).parsed, sampleCount() / 3);
}

// Lines where the pattern stops early or reads other fields as the time
// of day are most of a real log: the fast parser must take most of them.
TEST(Differential, FastParseAgreesWithSscanfOnFieldLists)
{
    EXPECT_GT(fastPathCounts(FieldListLineGenerator(20261217)).parsed, sampleCount() * 17 / 20);
}

TEST(Differential, TypedDigitsGiveTheReferenceTableLine)
{
    EXPECT_GT(fastPathCounts(TypedLineGenerator(33)).typed, sampleCount() / 2);
}

// The digit mask, in the target's fast form and in the portable word-wise
// form, against the byte-by-byte loop, on runs of bytes that lean towards
// digits and their neighbours in the code table ('/', ':', and the same
// with the top bit set).
TEST(Differential, DigitMaskAgreesWithReference)
{
    static const unsigned char kNeighbours[] = {'/', ':', '0' | 0x80, '9' | 0x80, 0x00, 0xFF, '.', ','};
    std::mt19937_64 random(41);
    char text[kDigitMaskBytes];
    for (std::size_t n = 0; n < sampleCount(); ++n) {
        for (char& c : text) {
            const auto draw = static_cast<unsigned>(random() % 20);
            c = static_cast<char>(draw < 10   ? '0' + draw
                                  : draw < 18 ? kNeighbours[draw - 10]
                                              : static_cast<unsigned char>(random()));
        }
        const std::uint64_t expected = digitMaskReference(text);
        ASSERT_EQ(digitMaskFast(text), expected) << std::string(text, sizeof text);
        ASSERT_EQ(digitMaskSwar(text), expected) << std::string(text, sizeof text);
    }
}

// The line-feed mask against a byte loop, on windows where line feeds are
// dense, sparse or missing, next to every other byte value.
TEST(Differential, LineFeedMaskAgreesWithReference)
{
    std::mt19937_64 random(10);
    char window[kLineFeedMaskBytes];
    for (std::size_t n = 0; n < sampleCount() / 20 + 100; ++n) {
        const auto spacing = static_cast<std::size_t>(random() % 70);
        for (char& c : window) {
            c = (spacing != 0 && random() % spacing == 0) ? '\n' : static_cast<char>(random());
        }
        ASSERT_EQ(lineFeedMaskFast(window), lineFeedMaskReference(window)) << "sample " << n;
    }
}

// Lines at and around the shape the line converter takes from its bytes
// straight to the row: timestamps of 0 to 12 integer digits (zeros in
// front, the 2^33 edge), 0 to 8 decimals (exact halves, nines that carry,
// a 4 with nines after), signs and characters that could continue a
// number, every separator, tags of 0 to 9 characters with control
// characters and NULs, seconds of 0 to 5 decimals ended by every kind of
// character, counts as in GSV sentences where hhmmss would be, and lines
// cut near the 41 bytes the shape may span.
class TimeLineGenerator : RandomText {
public:
    explicit TimeLineGenerator(std::uint64_t seed) : RandomText(seed) {}

    std::string next()
    {
        std::string line = timestamp() + separator() + tag() + separator() + timeOfDay() + rest();
        if (pick(10) == 0) {
            line.resize(pick(line.size() + 1));
        }
        line += kEndings[pick(std::size(kEndings))];
        // A line as the reader hands it out: up to and including its first line feed.
        return line.substr(0, line.find('\n') + 1 == 0 ? line.size() : line.find('\n') + 1);
    }

private:
    static constexpr const char* kEndings[] = {"\n", "\r\n", ""};


    std::string timestamp()
    {
        static const char* const kWholes[] = {"8589934591", "8589934592", "4294967295", "9999999999", "1000000000",
                                              "0",          "01",         "1",          "99999999",   "100000000"};
        static const char* const kFollowers[] = {"e", "E1", "x", "p", ".", "5", "i", "n", "*", "\t", "\r"};
        if (oneIn(2)) { // the usual shape
            return static_cast<char>('1' + pick(9)) + digits(pick(10)) + '.' + roundingDecimals(4);
        }
        std::string number = oneIn(15) ? (oneIn(2) ? "-" : "+") : "";
        number += oneIn(4) ? kWholes[pick(std::size(kWholes))] : digits(1 + pick(12));
        if (!oneIn(15)) {
            number += '.' + roundingDecimals(4);
        }
        if (oneIn(15)) {
            number += kFollowers[pick(std::size(kFollowers))];
        }
        return number;
    }

    // A NUL or a control character that is no blank where a separator
    // belongs ends the text or joins the fields for sscanf.
    std::string separator()
    {
        static const std::string kOdd[] = {" ", "\t", ",,", "", ", ", "\v", "\r", std::string(1, '\0'), "\x01"};
        return oneIn(8) ? kOdd[pick(std::size(kOdd))] : ",";
    }

    std::string tag()
    {
        static const char* const kTags[] = {"$GPZDA",        "$GNRMC",    "$",     "$GPZDAX",
                                            "$GPZDAXY",      "$GPZDAXYZ", "GPZDA", "$GP\001DA",
                                            "$\x7F\x80\xFF", "$G*",       "$1.5",  "$GP\rDA"};
        if (oneIn(30)) {
            return std::string("$GP\0DA", 6);
        }
        return oneIn(2) ? "$GPZDA" : kTags[pick(std::size(kTags))];
    }

    // The sentences of one second share hhmmss; a new second, or one that
    // differs in a single digit, follows.
    std::string sameSecondOften()
    {
        if (lastClock_.empty() || oneIn(3)) {
            lastClock_ = digits(6);
        } else if (oneIn(3)) {
            lastClock_[pick(6)] = static_cast<char>('0' + pick(10));
        }
        return lastClock_;
    }

    std::string lastClock_;

    std::string timeOfDay()
    {
        static const char* const kEnds[] = {",", ",", ",",  " ",  "*", "\r", "\n", "e", "x",
                                            ".", "5", "\t", "\v", "",  "-",  "+",  "i", "p"};
        static const char* const kCountSeparators[] = {",", ",", ",", " ", "\t", ",,", "", "."};
        if (oneIn(4)) { // as in GSV sentences: counts where hhmmss would be
            std::string counts = digits(oneIn(8) ? pick(3) : 1);
            counts += kCountSeparators[pick(std::size(kCountSeparators))];
            counts += digits(oneIn(8) ? pick(3) : 1);
            counts += kCountSeparators[pick(std::size(kCountSeparators))];
            counts += digits(oneIn(4) ? pick(5) : 1 + pick(2));
            return counts + (oneIn(2) ? "," : kEnds[pick(std::size(kEnds))]);
        }
        std::string time = oneIn(10) ? digits(pick(6)) + kEnds[pick(std::size(kEnds))] + digits(pick(6))
                                     : sameSecondOften();
        if (!oneIn(10)) {
            time += '.' + digits(oneIn(3) ? pick(6) : 1 + pick(3));
        }
        if (oneIn(30)) {
            time.push_back('\0');
        }
        return time + (oneIn(2) ? "," : kEnds[pick(std::size(kEnds))]);
    }

    std::string rest()
    {
        static const char* const kRests[] = {"15,12,2026,00,00*6A", "", "A", "4807.038,N,01131.000,E,1,08*47"};
        return kRests[pick(std::size(kRests))];
    }
};

// The whole line conversion against sscanf and the reference formatter (a
// line of the common shape leaves its record to be filled later).
TEST(Differential, LineConversionAgreesWithReference)
{
    TimeLineGenerator timeLines(1215);
    EXPECT_GT(expectConversionAgrees(timeLines, Step::timeLine), sampleCount() / 20);
    TypedLineGenerator typedLines(34);
    expectConversionAgrees(typedLines, Step::timeLine);
    LineGenerator lines(20261216);
    expectConversionAgrees(lines, Step::timeLine);
    FieldListLineGenerator fieldLists(20261218);
    expectConversionAgrees(fieldLists, Step::timeLine);
}

class ValueGenerator : RandomText {
public:
    explicit ValueGenerator(std::uint64_t seed) : RandomText(seed) {}

    double next()
    {
        double value = 0.0;
        switch (random_() % 10) {
        case 0:
            value = anyDouble();
            break;
        case 1: // near k/10^4 + 5/10^5, where the 17-digit form may carry
        case 2:
            value = nudge(static_cast<double>(random_() % magnitudeLimit()) / 1e4 + 5e-5);
            break;
        case 3: // a PC clock with 3 to 6 decimals, as strtod reads it
            value = decimal(std::to_string(1700000000 + random_() % 100000000), 3 + random_() % 4);
            break;
        case 4: // a time of day, as the parser computes it
            value = static_cast<double>((random_() % 24) * 3600 + (random_() % 60) * 60) +
                    decimal(std::to_string(random_() % 60), random_() % 4);
            break;
        case 5: // the edges of the integer path: tiny, 10^13, powers of ten
            value = nudge(std::ldexp(1.0, -static_cast<int>(random_() % 40)) * static_cast<double>(random_() % 1000));
            break;
        case 6:
            value = nudge(std::pow(10.0, static_cast<double>(random_() % 30) - 8.0));
            break;
        case 7:
            value = nudge(static_cast<double>(random_() % 10000000000000ULL) / 1000.0 + 0.0005);
            break;
        case 8: // the binary exponents where the fast path begins and ends
            value = nudge(std::ldexp(1.0 + static_cast<double>(random_() % 1000) / 1000.0,
                                     static_cast<int>(random_() % 60) - 14));
            break;
        // clang-format off
        default: { // zeros, the smallest and largest, and the edges of the fast path
            static const double kSpecial[] = {0.0, 5e-324, 2.2250738585072014e-308, 1e-4, 5e-5, 0x1p-28, 0x1p-20,
                                              1e13, 9999999999999.9995, 9999999999999.999, 0x1p44, 0x1p-11, 0x1p-12, 0x1p53,
                                              1.7976931348623157e308};
            // clang-format on
            value = nudge(kSpecial[random_() % std::size(kSpecial)]);
            break;
        }
        }
        return (random_() % 4 == 0) ? -value : value;
    }

private:
    std::uint64_t magnitudeLimit()
    {
        static const std::uint64_t kLimits[] = {10, 1000, 100000, 100000000, 1000000000000ULL, 100000000000000000ULL};
        return kLimits[random_() % 6];
    }

    double decimal(const std::string& whole, std::uint64_t fractionDigits)
    {
        std::string text = whole + ".";
        for (std::uint64_t i = 0; i < fractionDigits; ++i) {
            text += static_cast<char>('0' + random_() % 10);
        }
        return std::strtod(text.c_str(), nullptr);
    }
};

TEST(Differential, FastFormatAgreesWithReference)
{
    ValueGenerator generator(15122026);
    const std::size_t count = sampleCount();
    char fast[kMaxFixedValueLength];
    char reference[kMaxFixedValueLength];
    for (std::size_t i = 0; i < count; ++i) {
        const double value = generator.next();
        const std::string fastText(fast, formatFixed3Fast(value, fast));
        const std::string referenceText(reference, formatFixed3Reference(value, reference));
        ASSERT_EQ(fastText, referenceText) << "value: " << std::hexfloat << value;
    }
}

} // namespace
