// A log whose reads fail part way (a disk that fails mid-file), at every
// kind of place: before anything, at a line's end, inside a line, at a
// block's end, inside a line longer than a block, and right at the log's
// end. The table holds exactly the rows of the lines read whole before
// the failure, the echo the same, and the message says the read failed.
#include "parse/log_line_parser.h"
#include "io/block_source.h"
#include "run_tool.h"
#include "sentence_fields_testing.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr std::size_t kBlock = BlockSource::kBlockSize;

// The rows of the lines that end with their line feed within the log's
// first `readable` bytes; a last line without one is whole only when the
// reads reached the log's end (`readToTheEnd`).
std::string rowsOfLinesBefore(std::string_view log, std::size_t readable, bool readToTheEnd)
{
    std::string table;
    SentenceFields fields;
    std::size_t at = 0;
    while (at < log.size()) {
        const std::size_t lineFeed = log.find('\n', at);
        const std::size_t end = lineFeed == std::string_view::npos ? log.size() : lineFeed + 1;
        if (end > readable || (lineFeed == std::string_view::npos && !readToTheEnd)) {
            break;
        }
        parseLogLineReference(log.substr(at, end - at), fields);
        table += referenceTableLine(fields);
        at = end;
    }
    return table;
}

TEST(ReadFailure, TableHoldsTheLinesReadWholeBeforeAReadFailsMidFile)
{
#if defined(NMEACLOCK_TOOL_EMULATED)
    GTEST_SKIP() << "the shim is built for the host, not for the emulated tool";
#endif
    std::string log;
    std::vector<std::size_t> lineEnds;
    for (int i = 0; log.size() < 2 * kBlock + 5000; ++i) {
        if (i == 30000) {
            // A line longer than a block, read through its summary.
            log += "12.5" + std::string(kBlock + kBlock / 2, ',') + "$GPZDA,010203.5\n";
        } else {
            log += std::to_string(1797343331 + i) + ".25,$GPZDA,1402" + std::to_string(10 + i % 50) +
                   ".5,15,12,2026*60\n";
        }
        lineEnds.push_back(log.size());
    }
    log += "1797399999.5,$GPZDA,235959"; // no line feed
    const std::size_t longLineEnd = lineEnds[30000];

    const std::size_t failAfter[] = {0,
                                     1,
                                     lineEnds[0],
                                     lineEnds[10] + 7,
                                     kBlock - 1,
                                     kBlock,
                                     kBlock + 1,
                                     longLineEnd - 100000,
                                     longLineEnd - 1,
                                     longLineEnd,
                                     longLineEnd + 3,
                                     log.size() - 1,
                                     log.size()};
    TempDir dir;
    writeFile(dir.file("d.unreadable.log"), log);
    for (const std::size_t after : failAfter) {
        const RunResult result = runTool(dir.path.string(), {"d.unreadable.log"},
                                         withShim({"NMEACLOCK_SHIM_READ_FAILS_AFTER=" + std::to_string(after)}));
        const std::string expected = rowsOfLinesBefore(log, after, false);
        const std::string table = readFile(dir.file("d.zdapc"));
        const std::string what = "failing after " + std::to_string(after) + " bytes";
        EXPECT_EQ(result.status, 1) << what;
        EXPECT_TRUE(table == expected) << what << ": " << table.size() << " bytes of table, expected "
                                       << expected.size();
        EXPECT_TRUE(result.out == expected + "Error reading d.unreadable.log .....")
            << what << ": standard output ends \""
            << result.out.substr(result.out.size() - std::min<std::size_t>(result.out.size(), 80)) << "\"";
    }
    // Reads that give every byte and then the end: no failure.
    const RunResult whole = runTool(dir.path.string(), {"d.unreadable.log"},
                                    withShim({"NMEACLOCK_SHIM_READ_FAILS_AFTER=" + std::to_string(log.size() + 1)}));
    const std::string all = rowsOfLinesBefore(log, log.size(), true);
    EXPECT_TRUE(readFile(dir.file("d.zdapc")) == all);
    EXPECT_TRUE(whole.out == all + "End Of NMEA File reached");
}

} // namespace
