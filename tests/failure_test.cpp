// Failures of the machine under the built tool: too little memory, a write
// and then its cut-back refused, a close that fails. Each ends in a message
// and a table of whole rows, or in the table as it was.
#include "run_tool.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::string kEnd = "End Of NMEA File reached";

std::string repeated(const std::string& text, std::size_t times)
{
    std::string all;
    all.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        all += text;
    }
    return all;
}

const std::string kLogLine = "1734234567.5,$GPZDA,123456.78,15,12,2026,00,00*6A\n";
const std::string kRow = "1734234567.500    45296.780\n";

class Failure : public ::testing::Test {
protected:
    TempDir dir;
};

// Over the whole range of address-space limits in which the tool starts
// but cannot have all it needs, and on into the range in which it can: the
// table is either whole or untouched, with a message every time.
TEST_F(Failure, TooLittleMemoryLeavesTheTableAsItWasAndSaysSo)
{
#if defined(NMEACLOCK_TEST_ASAN) || defined(NMEACLOCK_TOOL_EMULATED)
    GTEST_SKIP() << "the sanitizer's or emulator's own memory dwarfs the tool's";
#endif
    constexpr std::size_t kLines = 4000;
    writeFile(dir.file("m.log"), repeated(kLogLine, kLines));
    const std::string table = repeated(kRow, kLines);
    int refused = 0;
    int converted = 0;
    for (rlim_t limit = rlim_t{2} << 20; limit <= rlim_t{24} << 20 && converted < 5; limit += 48 << 10) {
        writeFile(dir.file("m.zdapc"), "old\n");
        const LimitedRun run = runUnderAddressSpaceLimit(dir.path.string(), {"m.log"}, limit);
        const std::string& out = run.out;
        if (!run.loaded) {
            EXPECT_EQ(readFile(dir.file("m.zdapc")), "old\n") << limit;
            continue; // too little for the program to be loaded at all
        }
        EXPECT_EQ(run.err, "") << limit;
        ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1)
            << "limit " << limit << ": status " << run.status;
        if (out == "Error creating m.zdapc .....") {
            ++refused;
            ASSERT_EQ(readFile(dir.file("m.zdapc")), "old\n") << limit;
        } else {
            ++converted;
            ASSERT_EQ(out, table + kEnd) << limit;
            ASSERT_EQ(readFile(dir.file("m.zdapc")), table) << limit;
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(converted, 0);
}

#ifndef NMEACLOCK_TOOL_EMULATED
// A write cut short, and then the cut-back refused too (a full copy-on-write
// file system): the part row is blanked, so that the table ends in whole
// rows and one blank line, and the echo shows the whole rows.
TEST_F(Failure, RefusedWriteWhoseCutBackFailsLeavesNoPartRow)
{
    constexpr std::size_t kLines = 60000;
    constexpr std::size_t kLimit = 1000003; // not a whole number of rows
    writeFile(dir.file("d.log"), repeated(kLogLine, kLines));
    const RunResult result = runTool(dir.path.string(), {"d.log"},
                                     withShim({"NMEACLOCK_SHIM_TABLE_BYTES=" + std::to_string(kLimit),
                                               "NMEACLOCK_SHIM_TRUNCATE_FAILS=1"}));
    EXPECT_EQ(result.status, 1);
    const std::string rows = repeated(kRow, kLimit / kRow.size());
    const std::string table = readFile(dir.file("d.zdapc"));
    ASSERT_EQ(table.size(), kLimit);
    EXPECT_TRUE(table.compare(0, rows.size(), rows) == 0);
    EXPECT_EQ(table.substr(rows.size()), std::string(kLimit - rows.size() - 1, ' ') + "\n");
    EXPECT_TRUE(result.out == rows + "Error writing d.zdapc .....") << result.out.size() << " bytes of output";
}

#ifndef NMEACLOCK_TEST_ASAN
// Memory that runs out once the table is made, for a line that the C
// library reads (a long one): the table keeps the rows before it, and the
// message says the table was not written whole.
TEST_F(Failure, MemoryThatRunsOutAfterTheStartEndsTheTableWithAWholeRow)
{
    constexpr std::size_t kBefore = 3000;
    const std::string declined = "inf,$" + std::string(900000, 'G') + ",000001\n"; // for sscanf alone
    writeFile(dir.file("late.log"), repeated(kLogLine, kBefore) + declined + repeated(kLogLine, 10));
    const RunResult result = runTool(dir.path.string(), {"late.log"},
                                     withShim({"NMEACLOCK_SHIM_BIG_MALLOC_FAILS_AFTER=late.zdapc"}));
    EXPECT_EQ(result.status, 1);
    const std::string rows = repeated(kRow, kBefore);
    const std::string table = readFile(dir.file("late.zdapc"));
    EXPECT_TRUE(table == rows) << table.size() << " bytes instead of " << rows.size();
    EXPECT_TRUE(result.out == rows + "Error writing late.zdapc .....") << result.out.size() << " bytes of output";
}

// Not even the small reserve kept for reporting a lack of memory: the
// message goes to standard output only where any message would, never into
// the log (`>> LOG`) or the table.
TEST_F(Failure, NoMemoryForTheReserveLeavesTheLogAndTheTableAlone)
{
    const RunOptions shim = withShim({"NMEACLOCK_SHIM_MALLOC_FAILS_FROM=65536"});
    writeFile(dir.file("r.log"), kLogLine);
    writeFile(dir.file("r.zdapc"), "old\n");
    for (const StdoutMode mode : {StdoutMode::AppendToLog, StdoutMode::AppendToFile, StdoutMode::Captured}) {
        RunOptions options = shim;
        options.stdoutMode = mode;
        const RunResult result = runTool(dir.path.string(), {"r.log", "r.zdapc"}, options);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(readFile(dir.file("r.log")), kLogLine);
        EXPECT_EQ(readFile(dir.file("r.zdapc")), "old\n");
        EXPECT_EQ(result.out, mode == StdoutMode::Captured ? "Error creating r.zdapc ....." : "");
    }
}
#endif

// The table's folder renamed, and a new one made in its place, while the run
// places its table (with a table there before, and without): everything
// happens in the folder the run started in, which keeps the log, and no
// passing file is left in either folder.
TEST_F(Failure, FolderReplacedWhileTheTableIsPlacedLeavesNoPassingFile)
{
    for (const bool tableExists : {true, false}) {
        SCOPED_TRACE(tableExists ? "over a table" : "no table before");
        fs::remove_all(dir.file("d"));
        fs::remove_all(dir.file("d.moved"));
        fs::create_directory(dir.file("d"));
        writeFile(dir.file("d/m.log"), repeated(kLogLine, 3));
        if (tableExists) {
            writeFile(dir.file("d/m.zdapc"), "old\n");
        }
        const RunResult result = runTool(dir.path.string(), {"d/m.log"},
                                         withShim({"NMEACLOCK_SHIM_MOVE_FOLDER=d:d.moved"}));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, repeated(kRow, 3) + kEnd);
        EXPECT_EQ(readFile(dir.file("d.moved/m.zdapc")), repeated(kRow, 3));
        EXPECT_TRUE(fs::is_empty(dir.file("d"))) << "a file left in the new folder";
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("d.moved")), fs::directory_iterator()), 2)
            << "a passing file left in the folder the run started in";
    }
}

// The last chance a file system has to refuse the table is its close.
TEST_F(Failure, FailingCloseOfTheTableIsReported)
{
    writeFile(dir.file("c.log"), repeated(kLogLine, 3));
    const RunResult result = runTool(dir.path.string(), {"c.log"}, withShim({"NMEACLOCK_SHIM_CLOSE_FAILS=1"}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, repeated(kRow, 3) + "Error writing c.zdapc .....");
    EXPECT_EQ(readFile(dir.file("c.zdapc")), repeated(kRow, 3));
}
#endif

} // namespace
