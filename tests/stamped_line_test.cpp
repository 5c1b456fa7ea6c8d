// Lines that begin with a PC timestamp and a short tag but are not of the
// common shape (HDT, VTG, GLL, GSA, AIVDM, comments): the line converter
// reads them from the tag on (convertLine's step 2, scanTimeOfDayFast).
// Differential: row and record against sscanf and the reference formatter,
// line after line, over large generated inputs.
#include "convert/line_conversion.h"
#include "format/table_format.h"
#include "parse/log_line_parser.h"
#include "line_conversion_testing.h"
#include "random_text.h"
#include "sentence_fields_testing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

// A timestamp, a separator, a tag, a separator and fields of every kind
// the pattern's last three conversions meet: counts, latitudes, headings,
// letters, signs, points, exponents, hex, inf and nan (with payloads,
// closed or not), NULs and control characters, empty fields, lines cut
// anywhere, short lines; now and then a line of the common shape, whose
// record is kept for later.
class StampedLineGenerator : RandomText {
public:
    explicit StampedLineGenerator(std::uint64_t seed) : RandomText(seed) {}

    std::string next()
    {
        if (oneIn(12)) {
            return oneOf(kCommonShapes);
        }
        std::string line = timestamp() + separator() + tag() + separator() + fields();
        if (oneIn(10)) {
            line.resize(pick(line.size() + 1));
        }
        return asRead(line + oneOf(kEndings));
    }

    // What follows a tag and its separator.
    std::string nextFields() { return asRead(fields() + oneOf(kEndings)); }

private:
    // A line as the reader hands it out: up to and including its first line feed.
    static std::string asRead(const std::string& line)
    {
        std::string read;
        for (const char c : line) {
            read += c;
            if (c == '\n') {
                break;
            }
        }
        return read;
    }

    std::string fields()
    {
        std::string text;
        const std::size_t count = pick(7);
        for (std::size_t i = 0; i < count; ++i) {
            text += field();
            text += oneIn(6) ? oneOf(kOddSeparators) : ",";
        }
        if (oneIn(3)) {
            text += "*" + digits(2);
        }
        return text;
    }

    static constexpr const char* kCommonShapes[] = {
        "1797343331.1867,$GPZDA,140211.00,15,12,2026,00,00*60\r\n",
        "1797343331.2864 $GLGSV,3,1,11,03,03,111,00,04,15,270,00*68\n",
        "1319460665.984 $GPGGA,125106,3854.5087,N,07726.4523,W,8,10,2.0,268.8,M,-33.9,M,,*7F\r\n",
        "1797343332.98754,$GPRMC,140212.50,A,4807.0381,N,01131.0004,E,0.02,84.4,151226,,,A*51\n"};
    static constexpr const char* kEndings[] = {"\r\n", "\n", "", "\r\n"};
    static constexpr const char* kOddSeparators[] = {",,", " ", "\t", "", ", ", "\v", "\r"};

    std::string timestamp()
    {
        if (oneIn(20)) { // what the shape does not take: zeros in front, 11 digits, no fraction, a sign
            static const char* const kOdd[] = {
                "0.5",        "01.25",         "12345678901.5", "8589934592.25", "8589934591.999",
                "1628762156", "-1628762156.5", "+16.5",         "16.1234567",    "16."};
            return oneOf(kOdd);
        }
        std::string number = static_cast<char>('1' + pick(9)) + digits(pick(10));
        return number + '.' + roundingDecimals(3).substr(0, 6) + (oneIn(30) ? digits(1) : "");
    }

    std::string separator() { return oneIn(10) ? oneOf(kOddSeparators) : (oneIn(3) ? " " : ","); }

    std::string tag()
    {
        static const char* const kTags[] = {"$IIHDT", "$GPGLL", "!AIVDM",   "#",       "$PGLOR",    "$GPGSV",
                                            "$04HDM", "$GPXTE", "$SDHDG",   "$IIVTG",  "$GPGSA",    "$PERC",
                                            "$GPZDA", "$GPRMC", "$GPTXTXX", "$",       "$GP\001DA", "$\x7F\x80\xFF",
                                            "$G*",    "$1.5",   "Name:",    "$GPGGA12"};
        if (oneIn(40)) {
            return std::string("$GP\0DA", 6);
        }
        return oneOf(kTags);
    }

    std::string field()
    {
        switch (pick(12)) {
        case 0:
            return "";
        case 1:
            return digits(1 + pick(3)); // counts, headings
        case 2:
            return digits(pick(5)) + "." + digits(pick(6)); // latitudes, speeds
        case 3:
            return std::string(1, "TNAMVSRCDEK"[pick(11)]);
        case 4:
            return (oneIn(2) ? "-" : "+") + digits(pick(4)) + (oneIn(2) ? "." + digits(pick(3)) : "");
        case 5: {
            static const char* const kWords[] = {"nan", "NaN(12)", "-nan(0x1f)", "nan(", "inf", "Infinity", "n", "i"};
            return oneOf(kWords);
        }
        case 6:
            return digits(1 + pick(3)) + oneOf(kContinuations) + digits(pick(3));
        case 7:
            return digits(6) + "." + digits(pick(6)); // a time the common shape does not take
        case 8:
            return std::string(1, static_cast<char>(pick(256)));
        case 9:
            return digits(pick(3)) + std::string(1, '\0') + digits(2);
        default:
            return digits(pick(4)) + (oneIn(2) ? "." : "") + digits(pick(4));
        }
    }

    static constexpr const char* kContinuations[] = {"e", "E5", "e-", "x", "X1", ".", ".."};
};


TEST(StampedLines, ConversionAgreesWithReference)
{
    StampedLineGenerator lines(20261215);
    EXPECT_GT(expectConversionAgrees(lines, Step::stamped), sampleCount() / 4);
}

// The time fields read after a tag, against sscanf on the whole line: the
// record, and the time of day from its typed digits where they are given.
TEST(StampedLines, TimeOfDayAfterTagAgreesWithReference)
{
    StampedLineGenerator generator(1216);
    const std::string head = "1628762156.5 $IIHDT,";
    const std::size_t count = sampleCount() / 4;
    std::size_t typed = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string rest = generator.nextFields();
        const std::string line = head + rest;
        SentenceFields reference = previousRecord();
        parseLogLineReference(line, reference);

        TimeOfDayFields time;
        const auto bytes = std::make_unique<char[]>(rest.size()); // exactly its size, as above
        std::memcpy(bytes.get(), rest.data(), rest.size());
        if (!scanTimeOfDayFast({bytes.get(), rest.size()}, time)) {
            continue;
        }
        SentenceFields fast = previousRecord();
        fast.leadingValue = 1628762156.5;
        std::snprintf(fast.tag, sizeof fast.tag, "%s", "$IIHDT");
        TypedNumber typedSecondsOfDay;
        storeTimeOfDay(time, fast, typedSecondsOfDay);
        ASSERT_TRUE(sameRecord(fast, reference)) << "line: \"" << line << "\"";
        if (typedSecondsOfDay.valid) {
            char out[kMaxFixedValueLength];
            char expected[kMaxFixedValueLength];
            char* const end = formatFixed3TypedFast(typedSecondsOfDay, out);
            if (end != nullptr) {
                ++typed;
                char* const expectedEnd = formatFixed3Reference(reference.secondsOfDay, expected);
                ASSERT_EQ(std::string(out, end), std::string(expected, expectedEnd)) << "line: \"" << line << "\"";
            }
        }
    }
    EXPECT_GT(typed, count / 20);
}

// A few lines of real receivers and instruments, each after a line of the
// common shape (whose record is kept for later) and after one that is not.
TEST(StampedLines, RealLinesAfterEitherKindOfLine)
{
    const char* const lines[] = {
        "1628762156.938011,$IIHDT,,T*0C\r\n",
        "1319460666.068 $GPGLL,3854.5087,N,07726.4523,W,125106,V,S*55\r\n",
        "1628762156.914656,$IIVTG,224.44,T,224.44,M,5.81,N,,,D*68\r\n",
        "1628762156.902709,$IIVPW,4.71,N,,*03\r\n",
        "1634145725.238627 !AIVDM,1,1,,A,B3KLehP0B@LTN6`Vl;rrBE063P06,0*5A\r\n",
        "1319460666.001 $GPGSA,A,3,03,07,08,11,13,16,19,23,24,28,,,3.6,2.0,3.0*3A\r\n",
        "1534758456.35264,$SDHDG,229.8,,,1.3,E*36\r\n",
        "1319460664.284 # Name: Garmin GPSmap 76S\n",
        "1669574634.670,$IIMWV,271.0,R,000.2,N,A*3B",
        "1.5 $T -5,-7,-0.25\n",
        "1.5 $T 12",
    };
    const char* const before[] = {
        "1797343331.2419 $GNRMC,140211.10,A,4807.0381,N,01131.0004,E,0.02,84.4,151226,,,A*57\r\n",
        "12.5 $HEHDT,123.4,T\n"};
    for (const char* first : before) {
        for (const char* line : lines) {
            ConversionState state;
            SentenceFields reference;
            const TwoRows firstRows = convertBoth(first, state, reference);
            ASSERT_EQ(firstRows.fast, firstRows.reference);
            const TwoRows rows = convertBoth(line, state, reference);
            EXPECT_EQ(stepTaken(line, state), Step::stamped) << "line: \"" << line << "\"";
            EXPECT_EQ(rows.fast, rows.reference) << "after \"" << first << "\", line \"" << line << "\"";
            EXPECT_TRUE(sameRecord(state.record(), reference)) << "after \"" << first << "\", line \"" << line << "\"";
        }
    }
}

// Three lines in every order from lines that keep their record for later
// (the common shape; a timestamp and a tag setting none, one, two or all
// three time fields, short or not), lines that resolve it (a general line,
// one whose row is too long to keep) and a line that stores nothing: each
// row and, after each line, the record as the reference has them.
TEST(StampedLines, KeptLinesInEveryOrder)
{
    const char* const kinds[] = {
        "1797343331.2419 $GNRMC,140211.10,A,4807.0381,N,01131.0004,E\r\n",
        "1628762156.938011,$IIHDT,,T*0C\r\n",
        "1628762156.914656,$IIVTG,224.44,T,224.44,M,5.81,N,,,D*68\r\n",
        "1628762157.5,$IIVPW,4.71,N,,*03\r\n",
        "1628762158.25 $GPTXT,01,x\n",
        "1628762159.125,$IIXDR,1,2,C,PTCH,X,2.5,D,ROLL*1F\r\n",
        "17.5 $T 1",
        "17.5 $T 1 2",
        "17.0625 #",
        "12.5 x 3 4 5\n",
        "1e300 $GPZDA 1e300\n",
        "$GPGSV,3,1,12\r\n",
    };
    for (const char* a : kinds) {
        for (const char* b : kinds) {
            for (const char* c : kinds) {
                ConversionState state;
                SentenceFields reference;
                for (const char* line : {a, b, c}) {
                    const TwoRows rows = convertBoth(line, state, reference);
                    ASSERT_EQ(rows.fast, rows.reference) << a << " | " << b << " | " << c << ": at " << line;
                    ASSERT_TRUE(sameRecord(ConversionState(state).record(), reference))
                        << a << " | " << b << " | " << c << ": at " << line;
                }
            }
        }
    }
}

// Every pair of bytes right after the tag's separator, in long and short
// lines, after a line of the common shape: where the first bytes alone
// settle that no time field is set, the row and record must still be the
// reference's.
TEST(StampedLines, EveryTwoBytesAfterTheTag)
{
    const std::string before = "1797343331.2419 $GNRMC,140211.10,A,4807.0381,N\r\n";
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            if (first == '\n' || second == '\n') {
                continue; // a line feed ends a line: none lies inside one
            }
            const std::string bytes{static_cast<char>(first), static_cast<char>(second)};
            for (const std::string& line : {"1797343332.2419 $GPHDT," + bytes + "12,34,56.5,T*2C\r\n",
                                            "17.5 $T " + bytes, "17.5 $T " + bytes + "7\n"}) {
                ConversionState state;
                SentenceFields reference;
                convertBoth(before, state, reference);
                const TwoRows rows = convertBoth(line, state, reference);
                ASSERT_EQ(rows.fast, rows.reference) << "bytes " << first << ", " << second << " in \"" << line << "\"";
                ASSERT_TRUE(sameRecord(state.record(), reference)) << "bytes " << first << ", " << second;
            }
        }
    }
}

} // namespace
