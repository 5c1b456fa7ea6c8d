// Hostile lines for the path of lines that begin with a timestamp and a
// short tag (convertLine's step 2): tags around the seven-character limit,
// odd separators, timestamps the shape must refuse, every short line cut
// at every byte, NUL, CR and 0xFF where the time fields are read, time
// fields that the widths cut; each line against sscanf and the reference
// formatter with the record and the columns' kept texts carried from line
// to line, and whole logs through the built tool against the plain table.
#include "convert/line_conversion.h"
#include "format/table_format.h"
#include "line_conversion_testing.h"
#include "parse/log_line_parser.h"
#include "random_text.h"
#include "reference_table.h"
#include "run_tool.h"
#include "sentence_fields_testing.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class HostileStampedLines : RandomText {
public:
    explicit HostileStampedLines(std::uint64_t seed) : RandomText(seed) {}

    std::string next()
    {
        if (oneIn(6)) {
            return otherLine();
        }
        std::string line = timestamp() + separator() + tag() + separator() + timeFields();
        if (oneIn(8)) {
            line.resize(pick(line.size() + 1));
        }
        if (oneIn(20)) { // a byte the readers must stop at, anywhere in the first 41
            line.insert(pick(std::min<std::size_t>(line.size(), 41) + 1), 1, oneOf3('\0', '\r', '\xFF'));
        }
        static const char* const kEndings[] = {"\n", "\r\n", "", "\n"};
        line += oneOf(kEndings);
        const std::size_t lineFeed = line.find('\n');
        return lineFeed == std::string::npos ? line : line.substr(0, lineFeed + 1);
    }

private:
    // Lines of the other paths between them, so that each kind of line
    // follows each other kind: the common shape (its record kept for
    // later), lines that store nothing, lines the general parser reads.
    std::string otherLine()
    {
        switch (pick(4)) {
        case 0:
            return std::string(1, static_cast<char>('1' + pick(9))) + digits(pick(10)) + "." + digits(1 + pick(6)) +
                   (oneIn(2) ? "," : " ") + "$GP" + (oneIn(2) ? "ZDA" : "RMC") + (oneIn(2) ? "," : " ") + digits(6) +
                   (oneIn(2) ? "." + digits(1 + pick(3)) : "") + ",A,1\r\n";
        case 1:
            return oneIn(2) ? "$GPGSV,3,1,11,03,03,111,00*68\r\n" : "\n";
        case 2:
            return "0." + digits(pick(8)) + " X " + digits(pick(8)) + "\n";
        default:
            return digits(1 + pick(3)) + "." + digits(pick(4)) + (oneIn(2) ? "" : " T") + "\n";
        }
    }

    char oneOf3(char a, char b, char c)
    {
        const std::size_t which = pick(3);
        return which == 0 ? a : (which == 1 ? b : c);
    }

    std::string timestamp()
    {
        switch (pick(8)) {
        case 0: {
            // clang-format off
            static const char* const kOdd[] = {
                "8589934592.5",   "8589934591.5",     "8589934591.999999", "8589934592.0",   "9999999999.9",
                "1.0000005",      "12345678901.5",    "0.5",               "00001.5",        "+1.5",
                "-1.5",           "1e3",              "1.5e3",             "0x1p3",          "nan(1)",
                "inf",            "1.",               ".5",                "1234567890.1234567",
                "123456789012345678901.5",            "1.50000000000000000000001", "4294967296.0005",
                "1628762156.0005", "1628762156.9995", "1.0005",           "1.9995",         "9.9995"};
            // clang-format on
            return oneOf(kOdd);
        }
        case 1:
            return std::string(1, static_cast<char>('1' + pick(9))) + digits(pick(10)) + "." + digits(1 + pick(6)) +
                   "5";
        case 2: // ten digits around 2^33
            return std::string(oneIn(2) ? "8589934" : "858993") + digits(oneIn(2) ? 3 : 4) + "." + digits(1 + pick(6));
        default:
            return std::string(1, static_cast<char>('1' + pick(9))) + digits(pick(10)) + "." +
                   (roundingDecimals(3) + digits(1)).substr(0, 1 + pick(6));
        }
    }

    std::string separator()
    {
        static const char* const kSeparators[] = {",", " ", "\t", "  ", ", ", " ,", ",,", "\v", "\r", ""};
        return oneIn(3) ? oneOf(kSeparators) : (oneIn(2) ? "," : " ");
    }

    std::string tag()
    {
        const std::size_t length = pick(10); // 0 to 9, around the limit of 7
        std::string text;
        for (std::size_t i = 0; i < length; ++i) {
            switch (pick(12)) {
            case 0:
                text += static_cast<char>(pick(256));
                break;
            case 1:
                text += '$';
                break;
            case 2:
                text += static_cast<char>('0' + pick(10));
                break;
            default:
                text += static_cast<char>('A' + pick(26));
            }
        }
        return text;
    }

    std::string timeFields()
    {
        static const char* const kTimes[] = {" 1",          "1",          "12",         "123",        "1234",
                                             "-1234",       "12-34",      "1234.",      "1234.5e3",   "123456.1234567",
                                             "9999",        "999999",     "99999999.9", "123456",     "12345.",
                                             "1234.5",      "12 34 56",   "1 2 3",      "12,34,56.5", "-1-1-1",
                                             "+1+1+1",      "0000",       "000000.000", "1234.0005",  "123400.0005",
                                             "235959.9995", "1234-5",     "1234+.5",    "1234.-5",    "12345e",
                                             "1234e5",      "12340x1",    "1234nan",    "1234inf",    "1234NAN(a)",
                                             "1234nan(",    "1234 -0",    "1234-0.0",   "1234.00000", "1234.99999",
                                             "123456.9995", "12\0345",    "1234\r5",    "1234\xFF",   "12\xFF",
                                             "-0-0-0",      "1234 .5",    "1234 5e-1",  "1234 00005", "1234000005",
                                             "12345678",    "00000.0005", "0000.00005", "-",          "+",
                                             ".",           "1234-",      "1234+",      "1234.",      "1234..5",
                                             "1234-.",      "12\t34\t56"};
        std::string text = oneIn(3) ? fieldsOfDigits() : std::string(oneOf(kTimes));
        if (oneIn(3)) {
            text += oneIn(2) ? "," + digits(pick(4)) : "*" + digits(2);
        }
        return text;
    }

    std::string fieldsOfDigits()
    {
        std::string text;
        const std::size_t count = 1 + pick(3);
        for (std::size_t i = 0; i < count; ++i) {
            if (oneIn(5)) {
                text += oneIn(2) ? "-" : "+";
            }
            text += digits(pick(9));
            if (oneIn(2)) {
                text += "." + digits(pick(8));
            }
            if (i + 1 < count) {
                text += oneIn(2) ? "," : " ";
            }
        }
        return text;
    }
};

// The line in a block of its own size, so that AddressSanitizer sees any
// read past its end (a short std::string lies inside the object).
struct ExactCopy {
    explicit ExactCopy(const std::string& line) : bytes(new char[std::max<std::size_t>(line.size(), 1)])
    {
        std::memcpy(bytes.get(), line.data(), line.size());
        view = {bytes.get(), line.size()};
    }
    std::unique_ptr<char[]> bytes;
    std::string_view view;
};

struct Mismatch {
    std::string line;
    std::string expected;
    std::string actual;
};

// Line after line with the state carried over; the first mismatch, if any.
bool firstMismatch(const std::vector<std::string>& lines, Mismatch& mismatch)
{
    ConversionState state;
    SentenceFields reference;
    for (const std::string& line : lines) {
        char row[kMaxTableLineLength];
        char referenceRow[kMaxTableLineLength];
        const ExactCopy copy(line);
        const std::string actual(row, convertLine(copy.view, state, row));
        const std::string expected(referenceRow, convertLineReference(line, reference, referenceRow));
        if (actual != expected || !sameRecord(ConversionState(state).record(), reference)) {
            mismatch = {line, expected, actual};
            return true;
        }
    }
    return false;
}

std::string printable(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

TEST(StampedLineAttack, HostileLinesAgreeWithReference)
{
    HostileStampedLines generator(2212);
    const std::size_t count = sampleCount();
    ConversionState state;
    SentenceFields reference;
    std::size_t stamped = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string line = generator.next();
        char row[kMaxTableLineLength];
        char referenceRow[kMaxTableLineLength];
        const ExactCopy copy(line);
        const std::string actual(row, convertLine(copy.view, state, row));
        stamped += stepTaken(copy.view, state) == Step::stamped ? 1 : 0;
        const std::string expected(referenceRow, convertLineReference(line, reference, referenceRow));
        ASSERT_EQ(actual, expected) << "line " << i << ": \"" << printable(line) << "\"";
        ASSERT_TRUE(sameRecord(ConversionState(state).record(), reference))
            << "line " << i << ": \"" << printable(line) << "\"";
    }
    EXPECT_GT(stamped, count / 5);
}

// Every prefix of lines shorter than 41 bytes, after each of a few lines
// that leave different records and kept texts.
TEST(StampedLineAttack, ShortLinesCutAtEveryByte)
{
    const char* const lines[] = {"1628762156.938011,$IIHDT,1234.5e3", "1.5 HDT 123456.1234567", "12.25,T,12-34,5",
                                 "9.9995 ABCDEFG 1234.0005", "8589934591.5,$GPGGA12,1", "1.5 $T 12\r",
                                 "3.0005,A, 1 2 3", "1.5,\xFF\xFF,\xFF",
                                 // longer than 41 bytes: cut on either side of it
                                 "1628762156.938011,$IIHDT,1234.5e3,12345678901234567890",
                                 "8589934591.999999 ABCDEFG   12 34 56.125   ,T*00"};
    const char* const before[] = {
        "1797343331.2419 $GNRMC,140211.10,A,4807.0381,N,01131.0004,E,0.02,84.4,151226,,,A*57\n",
        "12.5 $HEHDT,123.4,T\n", "\n", "5.5 $A -1-1-1.5\n"};
    for (const char* first : before) {
        for (const std::string line : lines) {
            for (std::size_t cut = 0; cut <= line.size(); ++cut) {
                for (const char* ending : {"", "\n", "\r\n"}) {
                    Mismatch mismatch;
                    EXPECT_FALSE(firstMismatch({first, line.substr(0, cut) + ending, first}, mismatch))
                        << "line \"" << printable(mismatch.line) << "\": expected \"" << mismatch.expected
                        << "\", got \"" << mismatch.actual << "\"";
                }
            }
        }
    }
}

// Every text of up to four characters from the bytes that matter to
// " %2d%2d%6lf" (digits, signs, point, exponent, blank, comma, NUL, hex,
// nan, CR) after a tag, after a line that stores all five values and after
// one of the common shape.
TEST(StampedLineAttack, EveryShortTimeFieldAfterATag)
{
    const std::string alphabet("019-+.e ,\0xn\r", 13);
    const char* const heads[] = {"12.5,T,", "1628762156.9995 ABCDEFG ", "3.25,$GPZDA,12"};
    const char* const before[] = {"5.5 $A -1-1-1.5\n", "1797343331.2419 $GNRMC,140211.10,A,4807.0381,N\n"};
    std::size_t total = 1;
    for (std::size_t length = 0; length <= 4; ++length, total *= alphabet.size()) {
        for (std::size_t code = 0; code < total; ++code) {
            std::string body;
            for (std::size_t i = 0, rest = code; i < length; ++i, rest /= alphabet.size()) {
                body += alphabet[rest % alphabet.size()];
            }
            for (const char* head : heads) {
                for (const char* first : before) {
                    for (const char* ending : {"", "\n"}) {
                        Mismatch mismatch;
                        ASSERT_FALSE(firstMismatch({first, head + body + ending}, mismatch))
                            << "line \"" << printable(mismatch.line) << "\": expected \"" << mismatch.expected
                            << "\", got \"" << mismatch.actual << "\"";
                    }
                }
            }
        }
    }
}

// Whole logs through the built tool: its table and echo against the plain
// table of the same log.
TEST(StampedLineAttack, WholeToolAgreesWithPlainTable)
{
    HostileStampedLines generator(20261222);
    const std::size_t count = std::max<std::size_t>(sampleCount() / 4, 1000);
    std::string log;
    for (std::size_t i = 0; i < count; ++i) {
        log += generator.next();
        if (log.back() != '\n') {
            log += '\n';
        }
    }
    // A line longer than the read buffer that begins as the path's lines do.
    for (const char* head : {"1628762156.5,HDT,1234.5", "1.9995 ABCDEFG 12 34 56.125", "12.5,T,1234.0005"}) {
        log += head;
        log.append((1U << 20) + 17, ' ');
        log += "9\n";
        log += "1.5,X,\n";
    }
    // Blanks of more than the read buffer inside the time fields.
    for (const char* pieces : {"12.5,HDT,|123456.5", "12.5 T 12|34|5.25", "2.5,$HDT12,1|2|,3"}) {
        const std::string text = pieces;
        std::size_t from = 0;
        for (std::size_t bar = text.find('|'); bar != std::string::npos; bar = text.find('|', from)) {
            log += text.substr(from, bar - from);
            log.append((1U << 20) + 3, bar % 2 == 0 ? ' ' : ',');
            from = bar + 1;
        }
        log += text.substr(from) + "\n";
        log += "7.5 Y\n";
    }
    TempDir dir;
    const std::string path = dir.file("hostile.log");
    writeFile(path, log);
    const RunResult result = runTool(dir.path.string(), {path});
    const std::string expected = referenceTable(log);
    EXPECT_EQ(result.status, 1);
    ASSERT_EQ(readFile(dir.file("hostile.zdapc")), expected);
    EXPECT_EQ(result.out, expected + "End Of NMEA File reached");
}

} // namespace
