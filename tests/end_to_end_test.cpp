// The built tool, run as a user runs it, on small logs in a fresh folder.
#include "run_tool.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const std::string kEnd = "End Of NMEA File reached";

// A log with every kind of line: CRLF, LF, a space after the number, a line
// with no number, an empty one, a partial one, and no final line break.
const std::string kMixedLog = "1734234567.123456,$GPZDA,123456.78,15,12,2026,00,00*6A\r\n"
                              "1734234567.2 $GPZDA,123456.88,15,12,2026,00,00*6B\n"
                              "$GPZDA,123457.00,15,12,2026,00,00*6C\n"
                              "\n"
                              "1734234568.5,$GPTXT\n"
                              "1734234569,$GPGSV,3,1,12,01,40,083,46*7F\n"
                              "1734234570.0005,$GPZDA,235959.9995";
const std::string kMixedTable = "1734234567.123    45296.780\n"
                                "1734234567.200    45296.880\n"
                                "1734234567.200    45296.880\n"
                                "1734234567.200    45296.880\n"
                                "1734234568.500    45296.880\n"
                                "1734234569.000    10872.000\n"
                                "1734234570.001    86399.999\n";

// Large texts: on a mismatch GoogleTest's diff would take ages, so this
// names the first differing byte instead.
::testing::AssertionResult sameText(const std::string& actual, const std::string& expected)
{
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    const auto at = static_cast<std::size_t>(
        std::mismatch(actual.begin(), actual.begin() + static_cast<std::ptrdiff_t>(std::min(actual.size(), expected.size())),
                      expected.begin()).first - actual.begin());
    return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                         << ", first difference at byte " << at << ": \""
                                         << actual.substr(at, 40) << "\" instead of \"" << expected.substr(at, 40) << "\"";
}

class EndToEnd : public ::testing::Test {
protected:
    RunResult run(const std::vector<std::string>& args, StdoutMode mode = StdoutMode::Captured)
    {
        return runTool(dir.path.string(), args, mode);
    }

    std::size_t filesInFolder() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()));
    }

    TempDir dir;
};

TEST_F(EndToEnd, ConvertsEveryLineToTheTableAndEchoesIt)
{
    writeFile(dir.file("run.txt"), kMixedLog);
    const RunResult result = run({"run.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, kMixedTable + kEnd);
    EXPECT_EQ(readFile(dir.file("run.zdapc")), kMixedTable);
    EXPECT_EQ(readFile(dir.file("run.txt")), kMixedLog);
}

TEST_F(EndToEnd, FurtherArgumentsAreIgnored)
{
    writeFile(dir.file("run.txt"), kMixedLog);
    const RunResult result = run({"run.txt", "other.txt", "-v"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, kMixedTable + kEnd);
    EXPECT_FALSE(fs::exists(dir.file("other.zdapc")));
}

TEST_F(EndToEnd, EmptyLogGivesEmptyTable)
{
    writeFile(dir.file("empty.log"), "");
    const RunResult result = run({"empty.log"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, kEnd);
    EXPECT_TRUE(fs::exists(dir.file("empty.zdapc")));
    EXPECT_EQ(readFile(dir.file("empty.zdapc")), "");
}

TEST_F(EndToEnd, FirstLineWithoutMatchGivesZeros)
{
    writeFile(dir.file("z.log"), "garbage\n");
    const RunResult result = run({"z.log"});
    EXPECT_EQ(readFile(dir.file("z.zdapc")), "       0.000        0.000\n");
    EXPECT_EQ(result.out, "       0.000        0.000\n" + kEnd);
}

TEST_F(EndToEnd, ExistingTableIsReplaced)
{
    writeFile(dir.file("run.txt"), "1,$GPZDA,000001\n");
    writeFile(dir.file("run.zdapc"), std::string(10000, 'o'));
    run({"run.txt"});
    EXPECT_EQ(readFile(dir.file("run.zdapc")), "       1.000        1.000\n");
}

TEST_F(EndToEnd, TableIsNamedAfterTheFileNameOnly)
{
    fs::create_directories(dir.path / "data.v2");
    const struct {
        const char* log;
        const char* table;
    } cases[] = {
        {"a.b.c", "a.zdapc"},
        {"plain", "plain.zdapc"},
        {"./dot.txt", "dot.zdapc"},
        {"data.v2/run.txt", "data.v2/run.zdapc"},
        {".hidden.log", "hidden.zdapc"},
    };
    for (const auto& c : cases) {
        writeFile(dir.file(c.log), "2,$GPZDA,000002\n");
        const RunResult result = run({c.log});
        EXPECT_EQ(result.out, "       2.000        2.000\n" + kEnd) << c.log;
        EXPECT_EQ(readFile(dir.file(c.table)), "       2.000        2.000\n") << c.log;
    }
}

TEST_F(EndToEnd, NoArgumentPrintsUsageAndCreatesNothing)
{
    const RunResult result = run({});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out.rfind("usage: nmeaclock LOG", 0), 0U) << result.out;
    EXPECT_NE(result.out.find("nmeaclock " NMEACLOCK_VERSION ")"), std::string::npos) << result.out;
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1);
    EXPECT_EQ(filesInFolder(), 0U);
}

TEST_F(EndToEnd, LogThatDoesNotOpen)
{
    fs::create_directories(dir.path / "folder.log");
    writeFile(dir.file("secret.log"), "1,$GPZDA,000001\n");
    fs::permissions(dir.file("secret.log"), fs::perms::none);
    const bool canReadAnyway = ::access(dir.file("secret.log").c_str(), R_OK) == 0; // root
    for (const std::string log : {"missing.log", "folder.log", "secret.log"}) {
        if (log == "secret.log" && canReadAnyway) {
            continue;
        }
        const RunResult result = run({log});
        EXPECT_EQ(result.status, 1) << log;
        EXPECT_EQ(result.out, "Error opening " + log + " .....") << log;
    }
    EXPECT_EQ(filesInFolder(), 2U);
}

TEST_F(EndToEnd, TableIsNeverTheLogItself)
{
    const std::string log = "1,$GPZDA,000001\n";
    writeFile(dir.file("run.zdapc"), log);             // same name
    writeFile(dir.file("linked.txt"), log);
    fs::create_symlink("linked.txt", dir.path / "linked.zdapc");  // symbolic link
    writeFile(dir.file("hard.txt"), log);
    fs::create_hard_link(dir.path / "hard.txt", dir.path / "hard.zdapc");  // hard link
    for (const auto& [name, table] : {std::pair{"run.zdapc", "run.zdapc"}, std::pair{"linked.txt", "linked.zdapc"},
                                      std::pair{"hard.txt", "hard.zdapc"}}) {
        const RunResult result = run({name});
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_EQ(result.out, std::string("Error creating ") + table + " .....") << name;
        EXPECT_EQ(readFile(dir.file(name)), log) << name;
    }
}

TEST_F(EndToEnd, TableThatCannotBeCreated)
{
    const std::string log = "1,$GPZDA,000001\n";
    writeFile(dir.file("busy.txt"), log);
    fs::create_directories(dir.path / "busy.zdapc");
    writeFile(dir.file("..."), log);
    for (const auto& [name, table] : {std::pair{"busy.txt", "busy.zdapc"}, std::pair{"...", ".zdapc"}}) {
        const RunResult result = run({name});
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_EQ(result.out, std::string("Error creating ") + table + " .....") << name;
        EXPECT_EQ(readFile(dir.file(name)), log) << name;
    }
    EXPECT_FALSE(fs::exists(dir.file(".zdapc")));
}

TEST_F(EndToEnd, FullDiskReportsTheWriteFailure)
{
    std::string log;
    for (int i = 0; i < 30000; ++i) {
        log += "1734234567.5,$GPZDA,123456.78,15,12,2026,00,00*6A\n";
    }
    writeFile(dir.file("full.txt"), log);
    fs::create_symlink("/dev/full", dir.path / "full.zdapc");
    const RunResult result = run({"full.txt"});
    EXPECT_EQ(result.status, 1);
    const std::string message = "Error writing full.zdapc .....";
    ASSERT_GE(result.out.size(), message.size());
    EXPECT_EQ(result.out.substr(result.out.size() - message.size()), message);
    EXPECT_EQ(result.out.find(kEnd), std::string::npos);
    EXPECT_TRUE(sameText(readFile(dir.file("full.txt")), log));
}

TEST_F(EndToEnd, FailedReadIsReported)
{
    // Reading the tool's own memory at offset 0 fails with an I/O error.
    fs::create_symlink("/proc/self/mem", dir.path / "mem.log");
    const RunResult result = run({"mem.log"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "Error reading mem.log .....");
    EXPECT_EQ(readFile(dir.file("mem.zdapc")), "");
}

std::string manyLines(int count)
{
    std::string log;
    for (int i = 0; i < count; ++i) {
        log += std::to_string(1734234567 + i) + ".25,$GPZDA,000010.5\n";
    }
    return log;
}

std::string tableOf(int count)
{
    std::string table;
    for (int i = 0; i < count; ++i) {
        table += std::to_string(1734234567 + i) + ".250       10.500\n";
    }
    return table;
}

TEST_F(EndToEnd, StandardOutputThatGoesAwayNeverStopsTheConversion)
{
    constexpr int kLines = 200000; // far more than a pipe holds
    const std::string log = manyLines(kLines);
    writeFile(dir.file("big.txt"), log);
    for (StdoutMode mode : {StdoutMode::Closed, StdoutMode::ReaderQuits}) {
        fs::remove(dir.file("big.zdapc"));
        const RunResult result = run({"big.txt"}, mode);
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(sameText(readFile(dir.file("big.zdapc")), tableOf(kLines)));
        EXPECT_TRUE(sameText(readFile(dir.file("big.txt")), log));
    }
}

TEST_F(EndToEnd, LogFromAPipeIsEchoedLineByLine)
{
    ASSERT_EQ(::mkfifo(dir.file("live.log").c_str(), 0600), 0);
    ToolProcess tool = startTool(dir.path.string(), {"live.log"});
    const int sender = ::open(dir.file("live.log").c_str(), O_WRONLY); // waits for the tool
    ASSERT_GE(sender, 0);
    const std::string first = "1,$GPZDA,000001\n";
    ASSERT_EQ(::write(sender, first.data(), first.size()), static_cast<ssize_t>(first.size()));
    // The first table line shows up while the sender still holds the pipe open.
    EXPECT_EQ(readOutput(tool, 26), "       1.000        1.000\n");
    const std::string second = "2,$GPZDA,000002\n";
    ASSERT_EQ(::write(sender, second.data(), second.size()), static_cast<ssize_t>(second.size()));
    ::close(sender);
    EXPECT_EQ(readOutput(tool), "       2.000        2.000\n" + kEnd);
    EXPECT_EQ(finishTool(tool), 1);
    EXPECT_EQ(readFile(dir.file("live.zdapc")), "       1.000        1.000\n       2.000        2.000\n");
}

TEST_F(EndToEnd, StandardOutputAppendedToTheLogGetsNoEcho)
{
    const std::string log = manyLines(100000); // more than one block of echo
    writeFile(dir.file("self.txt"), log);
    const RunResult result = run({"self.txt"}, StdoutMode::AppendToLog);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(sameText(readFile(dir.file("self.zdapc")), tableOf(100000)));
    EXPECT_TRUE(sameText(readFile(dir.file("self.txt")), log + kEnd));
}

TEST_F(EndToEnd, StandardOutputIntoTheTableLeavesTheTableExact)
{
    const std::string log = manyLines(100000);
    writeFile(dir.file("into.txt"), log);
    // The second argument is ignored by the tool; it only names the redirection.
    const RunResult result = run({"into.txt", "into.zdapc"}, StdoutMode::IntoTable);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(sameText(readFile(dir.file("into.zdapc")), tableOf(100000)));
    EXPECT_TRUE(sameText(readFile(dir.file("into.txt")), log));
}

TEST_F(EndToEnd, HostileLinesGiveOneTableLineEach)
{
    std::string log;
    log += std::string(10 << 20, '7') + ",$GPZDA,000001\n";   // a 10 MB number: past any double
    log += "2,$" + std::string(5000, 'G') + ",000003\n";        // a long tag
    log += std::string("3,$GPZDA,00") + '\0' + "0004,junk\n";      // a NUL ends the text
    log += std::string(1 << 20, ',') + "4 $GPZDA 000005\n";     // a long run of commas
    log += "5,\x01\xff\x80,000006\r\n";                         // binary noise
    writeFile(dir.file("noise.txt"), log);
    const RunResult result = run({"noise.txt"});
    const std::string table = "         inf        1.000\n"
                              "       2.000        3.000\n"
                              "       3.000        3.000\n"
                              "       4.000        5.000\n"
                              "       5.000        6.000\n";
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(readFile(dir.file("noise.zdapc")), table);
    EXPECT_EQ(result.out, table + kEnd);
    EXPECT_TRUE(sameText(readFile(dir.file("noise.txt")), log));
}

TEST_F(EndToEnd, LineLongerThanMemoryIsAReadFailure)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit";
#endif
#if defined(NMEACLOCK_TOOL_EMULATED)
    GTEST_SKIP() << "the emulator's own memory counts against the limit";
#endif
    const std::string before = "1,$GPZDA,000001\n";
    {
        std::ofstream out(dir.file("huge.log"), std::ios::binary);
        out << before;
        const std::string block(1 << 20, ' ');
        for (int i = 0; i < 300; ++i) { // 300 MiB without a line break
            out << block;
        }
    }
    const RunResult result = run({"huge.log"}, StdoutMode::MemoryLimited);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "       1.000        1.000\nError reading huge.log .....");
    EXPECT_EQ(readFile(dir.file("huge.zdapc")), "       1.000        1.000\n");
}

TEST_F(EndToEnd, LongPaths)
{
    fs::path folder = dir.path;
    for (int i = 0; i < 8; ++i) {
        folder /= std::string(40, static_cast<char>('a' + i)) + ".d";
    }
    fs::create_directories(folder);
    const std::string log = (folder / (std::string(60, 'n') + ".log")).string();
    ASSERT_GT(log.size(), 300U);
    writeFile(log, "1,$GPZDA,000001\n");
    const RunResult result = run({log});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "       1.000        1.000\n" + kEnd);
    EXPECT_EQ(readFile(log), "1,$GPZDA,000001\n");
    EXPECT_EQ(readFile((folder / (std::string(60, 'n') + ".zdapc")).string()), "       1.000        1.000\n");
}

} // namespace
