// The whole conversion of hostile logs against the plain path (sscanf on
// each whole line, the reference formatter), byte for byte: lines that end
// at every offset around a block's end, lines just under, at and over the
// length where the reader summarizes them, long lines whose summary is as
// long as it gets, the record carried into and out of them, and the same
// logs read from a pipe that hands them out in pieces of any size.
#include "convert/conversion_pass.h"
#include "io/block_source.h"
#include "io/line_reader.h"
#include "reference_table.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <random>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kBlock = BlockSource::kBlockSize;

// The table written to `fd`, or a text that no table is.
std::string readAll(int fd)
{
    std::string text;
    return readBack(fd, text) ? text : "(not read back)";
}

struct Converted {
    ConversionEnd end;
    std::string table;
};

Converted convertFromMemory(const std::string& log)
{
    const int table = ::memfd_create("table", 0);
    MemorySource source(log);
    const ConversionEnd end = convertLog(source, table, -1);
    Converted result{end, readAll(table)};
    ::close(table);
    return result;
}

// The log read from a file in memory, as the tool reads a regular file.
Converted convertFromFile(const std::string& log)
{
    const int file = ::memfd_create("log", 0);
    const int table = ::memfd_create("table", 0);
    Converted result{ConversionEnd::WriteFailed, {}};
    if (::write(file, log.data(), log.size()) == static_cast<ssize_t>(log.size()) && ::lseek(file, 0, SEEK_SET) == 0) {
        result.end = convertLog(file, table, -1);
        result.table = readAll(table);
    }
    ::close(file);
    ::close(table);
    return result;
}

// The log read from a pipe that a writer fills in pieces of random sizes
// (at most `largest` bytes), so that the reader's reads end anywhere.
Converted convertFromPipe(const std::string& log, std::uint64_t seed, std::size_t largest)
{
    int ends[2];
    if (::pipe(ends) != 0) {
        return {ConversionEnd::WriteFailed, "(no pipe)"};
    }
    std::thread writer([&log, seed, largest, in = ends[1]] {
        std::mt19937_64 random(seed);
        std::size_t at = 0;
        while (at < log.size()) {
            const std::size_t size = std::min(log.size() - at, 1 + static_cast<std::size_t>(random() % largest));
            const ssize_t put = ::write(in, log.data() + at, size);
            if (put <= 0) {
                break;
            }
            at += static_cast<std::size_t>(put);
        }
        ::close(in);
    });
    const int table = ::memfd_create("table", 0);
    const ConversionEnd end = convertLog(ends[0], table, -1);
    writer.join();
    Converted result{end, readAll(table)};
    ::close(ends[0]);
    ::close(table);
    return result;
}

// Where two tables first part, for a failure message without megabytes.
std::string firstDifference(const std::string& expected, const std::string& actual)
{
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) {
        ++at;
    }
    const std::size_t from = at < 60 ? 0 : at - 60;
    return "at byte " + std::to_string(at) + " of " + std::to_string(expected.size()) + "/" +
           std::to_string(actual.size()) + ": expected \"" + expected.substr(from, 120) + "\", got \"" +
           actual.substr(from, 120) + "\"";
}

void expectSameTable(const Converted& converted, const std::string& expected, const std::string& what)
{
    EXPECT_EQ(converted.end, ConversionEnd::EndOfLog) << what;
    EXPECT_TRUE(converted.table == expected) << what << ": " << firstDifference(expected, converted.table);
}

// Lines that probe the reader and the converter, each one of them placed
// so that a block ends at every byte of it.
const std::vector<std::string>& probeLines()
{
    static const std::vector<std::string> lines = {
        "1797343331.198977,$GPZDA,140211.00,15,12,2026,00,00*60\r\n",
        "1797343332.2,$GPZDA,140212,15,12,2026,00,00*60\n",
        "17.25 $GPGSV 1,2,03,04,05,06,07,08,09,10,11,12,13*7F\n",
        "-1e-5,$GPZDA,1e5\n",
        "nan(abc) $GPZDA 010203.5\n",
        std::string("12.5,$GP\0ZDA,010203\n", 20),
        "\xff\xfe\r\n",
        "\n",
        "$GPZDA,140213.00,15,12,2026,00,00*60\n",
        "8589934591.9995,$GPZDA,235959.9995,15,12,2026,00,00*60\n",
    };
    return lines;
}

// A line of exactly `length` bytes (its line feed included): a time line,
// padded with blanks before its line feed, or a leading number of that
// many digits.
std::string lineOfLength(std::size_t length, bool digits)
{
    std::string line = digits ? "1" : "1797343333.5,$GPZDA,140213.25,15,12,2026*60";
    const std::string tail = digits ? ".5,$GPZDA,140214.75\n" : "\n";
    if (line.size() + tail.size() < length) {
        line.append(length - line.size() - tail.size(), digits ? '0' : ' ');
    }
    return line + tail;
}

// Every probe line across the end of the first block, at every offset, then
// the same after a first line of nearly a block, which leaves almost a
// whole block to carry over.
TEST(BlockBoundaries, EveryProbeLineAcrossTheBlockEndGivesTheReferenceTable)
{
    const std::string after = "1797343334.0,$GPZDA,140214.00,15,12,2026,00,00*60\n17.5,$GPZDA,010101";
    for (const std::string& probe : probeLines()) {
        // Computed once for the probe: the rows of the first line and of
        // the lines after the probe, whatever the offset.
        for (std::size_t cut = 0; cut <= probe.size() + 1; ++cut) {
            // The first line fills the block up to `cut` bytes before its end.
            const std::string first = lineOfLength(kBlock - cut, false);
            const std::string log = first + probe + after;
            const std::string expected = referenceTable(log);
            const std::string what = "probe " + std::to_string(&probe - probeLines().data()) + ", cut " +
                                     std::to_string(cut);
            expectSameTable(convertFromMemory(log), expected, what + ", from memory");
            expectSameTable(convertFromFile(log), expected, what + ", from a file");
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
    }
}

// Lines just under, at and over the length where the reader stops looking
// for a line feed and summarizes the line, with and without their line
// feed at the end of the log, and between other lines whose record they
// take over or leave.
TEST(BlockBoundaries, LinesAroundTheSummaryThresholdGiveTheReferenceTable)
{
    const std::string before = "1797343331.198977,$GPZDA,140211.00,15,12,2026,00,00*60\r\n";
    const std::string partial = "99.5,$GPZDA\n"; // keeps the time from the line before
    for (const bool digits : {false, true}) {
        for (std::size_t length = kBlock - 3; length <= kBlock + 3; ++length) {
            const std::string line = lineOfLength(length, digits);
            for (const bool lineFeedAtEnd : {true, false}) {
                const std::string last = lineFeedAtEnd ? line : line.substr(0, line.size() - 1);
                for (const std::string& log :
                     {before + line + partial + before + last, last, partial + last + "\n" + partial}) {
                    const std::string what = std::string(digits ? "digits" : "blanks") + " line of " +
                                             std::to_string(length) + (lineFeedAtEnd ? "" : " without line feed") +
                                             " in a log of " + std::to_string(log.size());
                    const std::string expected = referenceTable(log);
                    expectSameTable(convertFromMemory(log), expected, what + ", from memory");
                    expectSameTable(convertFromFile(log), expected, what + ", from a file");
                    if (::testing::Test::HasFailure()) {
                        return;
                    }
                }
            }
        }
    }
}

// Long lines that make the summary as long as it gets, or that it must
// shorten at every field: long blank runs everywhere, a number of 999 to
// 1001 characters and far longer, exponents and nan(...) of a megabyte, a
// tag at, over and far over its length, sixteen characters after the tag
// with blanks between each. Each between lines of the common shape, whose
// record is filled only when a later line needs it.
TEST(BlockBoundaries, LongLinesWithTheLongestSummariesGiveTheReferenceTable)
{
    const std::string blanks(kBlock + 7, ',');
    const std::string mixedBlanks = [] {
        std::string text;
        while (text.size() < kBlock + 5) {
            text += " ,\t\r\v\f,";
        }
        return text;
    }();
    const std::string afterTag = " 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9";
    std::vector<std::string> longLines;
    for (const std::size_t digits : {std::size_t{999}, std::size_t{1000}, std::size_t{1001}, kBlock + 3}) {
        const std::string number = "-" + std::string(digits - 4, '9') + ".75";
        longLines.push_back(blanks + number + mixedBlanks + "$GPZDA" + std::string(18, 'T') + afterTag);
        longLines.push_back(number + mixedBlanks + "$GPZDA" + std::string(19, 'T') + blanks + "12" + blanks + "34" +
                            blanks + "56.789");
        longLines.push_back(mixedBlanks + "0x" + std::string(digits, 'f') + "p-" + std::string(digits, '0') + "9 " +
                            std::string(kBlock, 'T') + afterTag);
        longLines.push_back("1." + std::string(digits, '0') + "1e" + std::string(kBlock, '0') + "5" + blanks + "$T" +
                            " 123456.5");
        longLines.push_back("nan(" + std::string(digits, 'a') + ")" + blanks + "$GPZDA 010203.5");
        longLines.push_back("-nan(" + std::string(digits, '_') + "1" + blanks + "$GPZDA 010203.5");
        longLines.push_back(std::string(digits, '0') + "e" + blanks + "$GPZDA 010203.5");  // dangling exponent
        longLines.push_back(std::string(digits, '1') + "e-" + blanks + "$GPZDA 010203.5"); // and its sign
        longLines.push_back("12" + mixedBlanks + "$GPZDA " + std::string(digits, '1') + " 2 3");
        longLines.push_back("12 $GPZDA 1" + mixedBlanks + "2" + mixedBlanks + "-" + std::string(digits, '3'));
        longLines.push_back("12 $GPZDA 12 34 " + std::string(digits, '5') + ".5");
        longLines.push_back("12 $GPZDA 12 34 nan(" + std::string(digits, '5') + ")");
    }
    // Summaries of the common shape, of 41 bytes and more, which the fast
    // path takes and keeps for the lines after them.
    longLines.push_back("1797343331.198977,$GPZDA,140211.00,15,12,2026" + blanks);
    longLines.push_back("1797343331.198977,$GPZDA,140211.00,15,1" + mixedBlanks + "2");
    longLines.push_back("1797343331.198977,$GPZDA,14,2,11" + blanks + "1234567890");
    // NUL bytes from the start: an empty summary, which stores nothing.
    longLines.push_back(std::string(kBlock + 9, '\0') + "1 $X 010203");
    longLines.push_back(mixedBlanks + std::string(1, '\0') + "1 $X 010203");
    const std::string timeLine = "1797343331.198977,$GPZDA,140211.00,15,12,2026,00,00*60\n";
    for (const std::string& longLine : longLines) {
        for (const std::string& log :
             {timeLine + longLine + "\n" + timeLine, timeLine + longLine,
              longLine + "\n" + "5 $X\n" + longLine + "\r\n" + timeLine, longLine + "\n99.5,$GPZDA\n\n-1\n"}) {
            const std::string what = "long line " + std::to_string(&longLine - longLines.data());
            expectSameTable(convertFromMemory(log), referenceTable(log), what);
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
    }
}

// Odd logs read from a pipe whose writer hands out pieces of any size, so
// that the reads, and so the blocks, end anywhere: the table is the one
// the bytes give at once.
TEST(BlockBoundaries, PipeInPiecesOfAnySizeGivesTheReferenceTable)
{
    std::mt19937_64 random(2026121520);
    const auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    for (int round = 0; round < 6; ++round) {
        std::string log;
        while (log.size() < 3 * kBlock) {
            const std::size_t kind = pick(20);
            if (kind < 12) {
                log += probeLines()[pick(probeLines().size())];
            } else if (kind < 18) {
                static constexpr char kJunk[] = "0123456789.,$ \t\r\n\xff-+eEnNaAiI()xXpP";
                std::string junk(pick(300), ' ');
                for (char& c : junk) {
                    c = kJunk[pick(sizeof kJunk)]; // the terminator too: NUL bytes
                }
                log += junk;
            } else {
                log += lineOfLength(kBlock - 2 + pick(5), kind == 18);
            }
        }
        if (round % 2 == 1) {
            log.pop_back();
        }
        const std::string expected = referenceTable(log);
        const std::size_t largest = round < 2 ? 7 : round < 4 ? 4096 : 200000;
        expectSameTable(convertFromPipe(log, static_cast<std::uint64_t>(round), largest), expected,
                        "round " + std::to_string(round));
        expectSameTable(convertFromMemory(log), expected, "round " + std::to_string(round) + ", from memory");
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

} // namespace
