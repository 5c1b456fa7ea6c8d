// The built tool, run as a user runs it, on small logs in a fresh folder.
#include "run_tool.h"
#include "table_name_cases.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sys/ioctl.h>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Runs the built command on logs in a temporary folder and compares its exit status, its standard
// output and the table file with exact expected text. The usual path is writeFile for the log, run
// for the tool, then readFile for the table. Tests that must act while the tool is alive use
// startTool, readOutput and finishTool in that order instead. Exit status 1 is expected after a
// complete conversion as well as after a refusal, so the text tells them apart: kEnd after a
// finished run, an Error line otherwise. A run ended by a signal is expected to give 128 plus the
// signal number.
const std::string kEnd = "End Of NMEA File reached";

// Keeps a run that would take all memory from taking the machine's; the
// tool's own peak is far below it. AddressSanitizer needs more address
// space than any such limit, and its shadow memory dwarfs the tool's own;
// so does an emulator's.
#if defined(NMEACLOCK_TEST_ASAN) || defined(NMEACLOCK_TOOL_EMULATED)
constexpr rlim_t kSafetyLimit = RLIM_INFINITY;
#else
// 256 MiB, less than the 300 MiB line of huge.log, so a tool that kept a whole line in memory
// would hit the limit instead of passing.
constexpr rlim_t kSafetyLimit = rlim_t{256} << 20;
#endif

// The casts in the first branch only keep the unused parameters from raising warnings; under
// AddressSanitizer or an emulator no memory figure is checked.
void expectSmallMemory(const RunResult& result, const std::string& what)
{
#if defined(NMEACLOCK_TEST_ASAN) || defined(NMEACLOCK_TOOL_EMULATED)
    (void)result;
    (void)what;
#else
    // The peak is in KiB, so 16 * 1024 means 16 MiB. That is far below the line lengths of the
    // tests that call this, which shows that memory does not grow with the line.
    EXPECT_LT(result.peakMemoryKiB, 16 * 1024) << what << ": peak resident memory in KiB";
#endif
}

// A log with every kind of line: CRLF, LF, a space after the number, a line
// with no number, an empty one, a partial one, and no final line break.
const std::string kMixedLog = "1734234567.123456,$GPZDA,123456.78,15,12,2026,00,00*6A\r\n"
                              "1734234567.2 $GPZDA,123456.88,15,12,2026,00,00*6B\n"
                              "$GPZDA,123457.00,15,12,2026,00,00*6C\n"
                              "\n"
                              "1734234568.5,$GPTXT\n"
                              "1734234569,$GPGSV,3,1,12,01,40,083,46*7F\n"
                              "1734234570.0005,$GPZDA,235959.9995";
// The time is in seconds of the day: 123456.78 gives 12*3600 + 34*60 + 56.78 = 45296.780. Lines
// three and four have no leading number and repeat both values of the row before; line five has a
// number but no time, so only the time is repeated. The fields 3,1,12 of the GPGSV line count as a
// time too: 3*3600 + 1*60 + 12 = 10872. In the last row .0005 prints as .001 but .9995 as .999,
// since neither decimal is exact as a double.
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
    // Equal texts leave here, so below this point the texts differ in a byte or in length. The
    // search stops at the shorter length because std::mismatch must not run past the second text.
    // If one text is the start of the other, the reported byte is that shorter length, which
    // substr still accepts and shows as an empty piece.
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    // clang-format off
    const auto at = static_cast<std::size_t>(
        std::mismatch(actual.begin(), actual.begin() + static_cast<std::ptrdiff_t>(std::min(actual.size(), expected.size())),
                      expected.begin()).first - actual.begin());
    // clang-format on
    return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                         << ", first difference at byte " << at << ": \"" << actual.substr(at, 40)
                                         << "\" instead of \"" << expected.substr(at, 40) << "\"";
}

// GoogleTest builds a new fixture object for every test, so each test has its own dir and file
// names may be reused between tests.
class EndToEnd : public ::testing::Test {
protected:
    // Arguments can be bare file names because the temporary folder is passed as the folder to run
    // in; a test that needs another folder calls runTool itself.
    RunResult run(const std::vector<std::string>& args, const RunOptions& options = {})
    {
        return runTool(dir.path.string(), args, options);
    }

    // Counts the direct entries only, with folders counting as one entry each. Tests use it to
    // prove that a refused run left no extra file behind.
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
    // The closing text has no line break, so it follows the last row directly. It belongs to
    // standard output only and must not appear in the table.
    EXPECT_EQ(result.out, kMixedTable + kEnd);
    EXPECT_EQ(readFile(dir.file("run.zdapc")), kMixedTable);
    EXPECT_EQ(readFile(dir.file("run.txt")), kMixedLog);
}

// other.txt is not created here, so the equal output also shows that the tool does not complain
// about a second log that is not there.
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
    // Checked apart from the content, so that an empty table is told from one that was not
    // created.
    EXPECT_TRUE(fs::exists(dir.file("empty.zdapc")));
    EXPECT_EQ(readFile(dir.file("empty.zdapc")), "");
}

// Both values start at zero, so a first line with nothing to repeat still gives a full row: two
// numbers, each padded to 12 characters, with a space between.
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
    // The old table is far longer than the new 26-byte row, so any old bytes left behind by a
    // missing truncation would show.
    writeFile(dir.file("run.zdapc"), std::string(10000, 'o'));
    run({"run.txt"});
    EXPECT_EQ(readFile(dir.file("run.zdapc")), "       1.000        1.000\n");
}

TEST_F(EndToEnd, TableIsNamedAfterTheFileNameOnly)
{
    // Run one folder down, so that paths into the parent stay inside the test's folder.
    const fs::path work = dir.path / "work";
    for (const TableNameCase& c : kTableNameCases) {
        // An absolute log path would replace the folder in work / c.log, since joining with an
        // absolute path drops the left side. Where the log and the table have the same name the
        // tool refuses to run, which TableIsNeverTheLogItself covers.
        if (fs::path(c.log).is_absolute() || std::string_view(c.log) == c.table) {
            continue; // outside the test's folder; the log itself
        }
        // The folders of the log must exist before writeFile. The table is then looked for under
        // work, the folder the tool runs in, whatever folder the log is in.
        fs::create_directories((work / c.log).parent_path());
        writeFile((work / c.log).string(), "2,$GPZDA,000002\n");
        const RunResult result = runTool(work.string(), {c.log});
        EXPECT_EQ(result.out, "       2.000        2.000\n" + kEnd) << c.log;
        EXPECT_EQ(readFile((work / c.table).string()), "       2.000        2.000\n") << c.log;
    }
}

TEST_F(EndToEnd, NoArgumentPrintsUsageAndCreatesNothing)
{
    const RunResult result = run({});
    EXPECT_EQ(result.status, 1);
    // rfind with position 0 tries a match at the start only, so this tests that the text begins
    // with the usage line without searching the rest.
    EXPECT_EQ(result.out.rfind("usage: nmeaclock LOG", 0), 0U) << result.out;
    EXPECT_NE(result.out.find("nmeaclock " NMEACLOCK_VERSION ")"), std::string::npos) << result.out;
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1);
    EXPECT_EQ(filesInFolder(), 0U);
}

TEST_F(EndToEnd, LogThatDoesNotOpen)
{
    fs::create_directories(dir.path / "folder.log");
    writeFile(dir.file("secret.log"), "1,$GPZDA,000001\n");
    // With no permission bits set, even the owner is refused; only a privileged user could still
    // open the file, hence the unprivileged run below.
    fs::permissions(dir.file("secret.log"), fs::perms::none);
    // The tool runs as an unprivileged user, so that root, too, is refused the secret.
    fs::permissions(dir.path, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    for (const std::string log : {"missing.log", "folder.log", "secret.log"}) {
        const RunResult result = run({log}, {.unprivileged = true});
        EXPECT_EQ(result.status, 1) << log;
        EXPECT_EQ(result.out, "Error opening " + log + " .....") << log;
    }
    // Still just folder.log and secret.log: no table may be left behind for a log that could not
    // be opened.
    EXPECT_EQ(filesInFolder(), 2U);
}

TEST_F(EndToEnd, TableIsNeverTheLogItself)
{
    const std::string log = "1,$GPZDA,000001\n";
    writeFile(dir.file("run.zdapc"), log); // same name
    writeFile(dir.file("linked.txt"), log);
    fs::create_symlink("linked.txt", dir.path / "linked.zdapc"); // symbolic link
    writeFile(dir.file("hard.txt"), log);
    // A hard link has a different name and is not a symbolic link, so comparing paths would not
    // reveal it; only the identity of the file itself shows that both names are the same log.
    fs::create_hard_link(dir.path / "hard.txt", dir.path / "hard.zdapc"); // hard link
    for (const auto& [name, table] : {std::pair{"run.zdapc", "run.zdapc"}, std::pair{"linked.txt", "linked.zdapc"},
                                      std::pair{"hard.txt", "hard.zdapc"}}) {
        const RunResult result = run({name});
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_EQ(result.out, std::string("Error creating ") + table + " .....") << name;
        // The log must still hold its line, so the table may not be emptied on opening before it
        // is known to be a different file.
        EXPECT_EQ(readFile(dir.file(name)), log) << name;
    }
}

TEST_F(EndToEnd, TableThatCannotBeCreated)
{
    const std::string log = "1,$GPZDA,000001\n";
    writeFile(dir.file("busy.txt"), log);
    // A folder already has the table's name, and a folder cannot be opened for writing.
    fs::create_directories(dir.path / "busy.zdapc");
    writeFile(dir.file("..."), log);
    for (const auto& [name, table] : {std::pair{"busy.txt", "busy.zdapc"}, std::pair{"...", ".zdapc"}}) {
        const RunResult result = run({name});
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_EQ(result.out, std::string("Error creating ") + table + " .....") << name;
        EXPECT_EQ(readFile(dir.file(name)), log) << name;
    }
    // The name from the error message must not exist afterwards, so the run on "..." was refused
    // without leaving an empty table.
    EXPECT_FALSE(fs::exists(dir.file(".zdapc")));
}

std::string repeatedLines(const std::string& line, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += line;
    }
    return text;
}

const std::string kZdaLine = "1734234567.5,$GPZDA,123456.78,15,12,2026,00,00*6A\n";
// The row has 28 bytes, not 26: the first number needs 14 characters and so overflows its
// 12-character width. The size-limit tests below count with this length.
const std::string kZdaRow = "1734234567.500    45296.780\n";

// A full disk and a file-size limit refuse a write alike; a size limit is
// what a test can set up.
TEST_F(EndToEnd, RefusedTableWriteEndsTheTableWithAWholeRow)
{
    const std::string log = repeatedLines(kZdaLine, 30000);
    writeFile(dir.file("full.txt"), log);
    // With rows of 28 bytes the limit falls inside a row: 3571 rows take 99988 bytes, and only 12
    // of the next row would fit.
    const rlim_t limit = 100000; // not a whole number of rows
    const RunResult result = run({"full.txt"}, {.fileSizeLimit = limit});
    EXPECT_EQ(result.status, 1);
    // The integer division drops the part row, 100000 / 28 = 3571, so the expected table ends 12
    // bytes short of the limit.
    const std::string kept = repeatedLines(kZdaRow, static_cast<int>(limit / kZdaRow.size()));
    EXPECT_TRUE(sameText(readFile(dir.file("full.zdapc")), kept));
    // The echo shows exactly what the table holds.
    EXPECT_TRUE(sameText(result.out, kept + "Error writing full.zdapc ....."));
    EXPECT_TRUE(sameText(readFile(dir.file("full.txt")), log));
}

TEST_F(EndToEnd, RefusedEchoWriteIsIgnored)
{
    const std::string log = repeatedLines(kZdaLine, 12000); // a table of several blocks
    writeFile(dir.file("s.log"), log);
    // 1 MiB leaves room for the whole table, 12000 * 28 = 336000 bytes, so only the writes to
    // standard output are refused.
    const rlim_t limit = 1 << 20;
    const std::string echoed(limit, 'e'); // the echo's file is already at the limit
    writeFile(dir.file("echo.txt"), echoed);
    // The tool ignores its second argument; it names the file that standard output is appended to.
    const RunResult result = run({"s.log", "echo.txt"},
                                 {.stdoutMode = StdoutMode::AppendToFile, .fileSizeLimit = limit});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(sameText(readFile(dir.file("s.zdapc")), repeatedLines(kZdaRow, 12000)));
    EXPECT_TRUE(sameText(readFile(dir.file("echo.txt")), echoed));
}

TEST_F(EndToEnd, FailedReadIsReported)
{
    // Reading the tool's own memory at offset 0 fails with an I/O error.
    fs::create_symlink("/proc/self/mem", dir.path / "mem.log");
    // /proc/self means the process that opens it, so through the link the tool reads its own
    // memory and not that of the test. Opening succeeds and only the read fails, which is why an
    // empty table is left and the message says reading, not opening.
    const RunResult result = run({"mem.log"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "Error reading mem.log .....");
    EXPECT_EQ(readFile(dir.file("mem.zdapc")), "");
}

// Each line has its own number, counting up from 1734234567, so a lost, doubled or swapped block
// shows up in sameText. tableOf must stay in step with this: the same start, .25 printed as .250,
// and 000010.5 as 10.500 seconds.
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
        // Removed between the two modes, so the second run cannot pass on the table of the first.
        fs::remove(dir.file("big.zdapc"));
        const RunResult result = run({"big.txt"}, {.stdoutMode = mode});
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
    // Closing the sender is the end of the log for the tool, so this read can run to the end of
    // the output and must find the second row and the closing text.
    EXPECT_EQ(readOutput(tool), "       2.000        2.000\n" + kEnd);
    EXPECT_EQ(finishTool(tool), 1);
    EXPECT_EQ(readFile(dir.file("live.zdapc")), "       1.000        1.000\n       2.000        2.000\n");
}

TEST_F(EndToEnd, TableIsWrittenBeforeStandardOutput)
{
    writeFile(dir.file("order.txt"), manyLines(50000)); // far more than a pipe holds
    ToolProcess tool = startTool(dir.path.string(), {"order.txt"});
    // Nobody reads standard output yet, so the tool soon waits on a full pipe;
    // whatever the pipe shows by then must already be in the table.
    std::uintmax_t tableSize = 0;
    // Looks every 50 ms and stops once the size has been the same five times in a row, taken as
    // the sign that the tool is waiting on the pipe. A table that does not exist yet resets the
    // count, so a slow start is not mistaken for a stall.
    for (int unchanged = 0; unchanged < 5;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::error_code missing;
        const std::uintmax_t size = fs::file_size(dir.file("order.zdapc"), missing);
        unchanged = (!missing && size == tableSize) ? unchanged + 1 : 0;
        tableSize = missing ? 0 : size;
    }
    int waiting = 0;
    ASSERT_EQ(::ioctl(tool.out, FIONREAD, &waiting), 0);
    // Takes just the bytes that were already waiting. A larger request would let the tool go on
    // and mix later echo into the sample.
    const std::string echoed = readOutput(tool, static_cast<std::size_t>(waiting));
    const std::string table = readFile(dir.file("order.zdapc"));
    EXPECT_FALSE(echoed.empty());
    // Only the beginning of the table is compared, because the table may be longer than the echo
    // but never shorter.
    EXPECT_EQ(table.compare(0, echoed.size(), echoed), 0)
        << "table holds " << table.size() << " bytes, " << echoed.size() << " echoed";
    // The rest must be drained before finishTool, or the tool would stay waiting on the full pipe
    // and never end.
    readOutput(tool);
    EXPECT_EQ(finishTool(tool), 1);
}

TEST_F(EndToEnd, StandardOutputThatIsTheLogGetsNothing)
{
    const std::string log = manyLines(100000); // more than one block of echo
    for (StdoutMode mode : {StdoutMode::AppendToLog, StdoutMode::ReadWriteLog}) {
        // Written anew for each mode, so damage done in the first cannot affect the second. An
        // echo into the log would also change the input while it is being read.
        writeFile(dir.file("self.txt"), log);
        const RunResult result = run({"self.txt"}, {.stdoutMode = mode});
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(sameText(readFile(dir.file("self.zdapc")), tableOf(100000)));
        EXPECT_TRUE(sameText(readFile(dir.file("self.txt")), log));
    }
}

TEST_F(EndToEnd, StandardOutputIntoTheTableLeavesTheTableExact)
{
    const std::string log = manyLines(100000);
    writeFile(dir.file("into.txt"), log);
    // The second argument is ignored by the tool; it only names the redirection.
    const RunResult result = run({"into.txt", "into.zdapc"}, {.stdoutMode = StdoutMode::IntoTable});
    EXPECT_EQ(result.status, 1);
    // The table must hold the rows once and nothing else: neither the echo nor the closing text
    // may reach it, although standard output is the same file.
    EXPECT_TRUE(sameText(readFile(dir.file("into.zdapc")), tableOf(100000)));
    EXPECT_TRUE(sameText(readFile(dir.file("into.txt")), log));
}

TEST_F(EndToEnd, HostileLinesGiveOneTableLineEach)
{
    std::string log;
    log += std::string(10 << 20, '7') + ",$GPZDA,000001\n";   // a 10 MB number: past any double
    log += "2,$" + std::string(5000, 'G') + ",000003\n";      // a long tag
    // Built in pieces because a string literal would end at the NUL. The digits behind it would
    // make the time 4 seconds; since the text ends there, the row repeats the 3.000 of the line
    // before.
    log += std::string("3,$GPZDA,00") + '\0' + "0004,junk\n"; // a NUL ends the text
    log += std::string(1 << 20, ',') + "4 $GPZDA 000005\n";   // a long run of commas
    log += "5,\x01\xff\x80,000006\r\n";                       // binary noise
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

TEST_F(EndToEnd, LineLongerThanMemoryConverts)
{
#if defined(NMEACLOCK_TEST_ASAN)
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit";
#endif
#if defined(NMEACLOCK_TOOL_EMULATED)
    GTEST_SKIP() << "the emulator's own memory counts against the limit";
#endif
    const std::string before = "1,$GPZDA,000001\n";
    {
        // The stream lives in its own block, so it is flushed and closed before the tool opens the
        // log.
        std::ofstream out(dir.file("huge.log"), std::ios::binary);
        out << before;
        const std::string block(1 << 20, ' ');
        for (int i = 0; i < 300; ++i) { // 300 MiB without a line break
            out << block;
        }
    }
    const RunResult result = run({"huge.log"}, {.addressSpaceLimit = kSafetyLimit});
    // The huge line has no line break at its end and still counts as a line, hence two rows.
    EXPECT_EQ(result.status, 1);
    // Blanks only: nothing matches, and the row before repeats.
    EXPECT_EQ(result.out, "       1.000        1.000\n       1.000        1.000\n" + kEnd);
    EXPECT_EQ(readFile(dir.file("huge.zdapc")), "       1.000        1.000\n       1.000        1.000\n");
    expectSmallMemory(result, "huge.log");
}

TEST_F(EndToEnd, LongPaths)
{
    fs::path folder = dir.path;
    for (int i = 0; i < 8; ++i) {
        // Eight folder names of 42 characters plus their slashes give 344 characters, while each
        // single name stays well below the usual limit of 255.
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
    // With a path as argument the table is written beside the log, not in the folder the tool runs
    // in.
    EXPECT_EQ(readFile((folder / (std::string(60, 'n') + ".zdapc")).string()), "       1.000        1.000\n");
}

// Writes `pieces` (a text and how many times) into the FIFO at `path` from
// a thread of its own, so that a log of any size needs no disk.
struct FifoFeeder {
    // The thread owns its copies of the path and the pieces, so the caller's arguments may go
    // away. Opening a FIFO for writing waits until a reader opens it, which is why this happens
    // off the test's thread: the test can go on to start the tool. If no reader ever opens the
    // FIFO, the thread stays in open and the destructor waits with it.
    FifoFeeder(const std::string& path, std::vector<std::pair<std::string, std::size_t>> pieces)
        : thread([path, pieces = std::move(pieces)] {
              // A tool that ends early must not end the tests by SIGPIPE.
              sigset_t pipeSignal;
              ::sigemptyset(&pipeSignal);
              ::sigaddset(&pipeSignal, SIGPIPE);
              ::pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
              const int fd = ::open(path.c_str(), O_WRONLY);
              for (const auto& [text, times] : pieces) {
                  for (std::size_t i = 0; i < times; ++i) {
                      // With SIGPIPE blocked in this thread, a write to a FIFO without a reader
                      // returns an error instead, and the remaining pieces are dropped.
                      if (!writeAllTo(fd, text)) {
                          ::close(fd);
                          return;
                      }
                  }
              }
              ::close(fd);
          })
    {
    }
    // Joining is required: destroying a std::thread that is still joinable ends the whole program.
    ~FifoFeeder() { thread.join(); }
    FifoFeeder(const FifoFeeder&) = delete;
    FifoFeeder& operator=(const FifoFeeder&) = delete;

    // One write may take only part of the text, so the loop goes on from the bytes already taken.
    // It is static so that tests can use it on any descriptor, without a feeder.
    static bool writeAllTo(int fd, const std::string& text)
    {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    std::thread thread;
};

TEST_F(EndToEnd, TableNameThatIsNoRegularFileIsRefused)
{
    fs::create_directories(dir.path / "elsewhere");
    writeFile(dir.file("elsewhere/p.txt"), "precious");
    fs::create_symlink("elsewhere/p.txt", dir.path / "link.zdapc");
    // The target does not exist. Creating the table through this link would make a new file in
    // elsewhere, which the last check rules out.
    fs::create_symlink("elsewhere/new.txt", dir.path / "dangling.zdapc");
    ASSERT_EQ(::mkfifo(dir.file("fifo.zdapc").c_str(), 0600), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir.file("socket.zdapc");
    // The path must fit into the fixed array of the address together with its closing NUL, which
    // the copy below includes with + 1. Binding the socket then creates its entry in the folder.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    std::vector<std::string> names = {"link", "dangling", "fifo", "socket"};
    // A device node needs the right to make one.
    if (::mknod(dir.file("device.zdapc").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) {
        names.emplace_back("device");
    }
    for (const std::string& name : names) {
        const std::string log = "1,$GPZDA,000001\n";
        writeFile(dir.file(name + ".txt"), log);
        struct stat before {};
        // lstat looks at the link itself, where stat would follow it and fail on the dangling one.
        // The mode includes the file type, so comparing it later shows whether the entry was
        // replaced by a regular file.
        ASSERT_EQ(::lstat(dir.file(name + ".zdapc").c_str(), &before), 0);
        // Opening a FIFO for writing can wait forever for a reader; the deadline turns such a hang
        // into a failure.
        const RunResult result = run({name + ".txt"}, {.deadline = std::chrono::seconds(30)});
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_EQ(result.out, "Error creating " + name + ".zdapc .....") << name;
        struct stat after {};
        ASSERT_EQ(::lstat(dir.file(name + ".zdapc").c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode) << name;
        EXPECT_EQ(readFile(dir.file(name + ".txt")), log) << name;
    }
    ::close(listener);
    EXPECT_EQ(readFile(dir.file("elsewhere/p.txt")), "precious");
    EXPECT_FALSE(fs::exists(dir.file("elsewhere/new.txt")));
}

TEST_F(EndToEnd, SecondRunOnTheSameTableIsRefused)
{
    ToolProcess first;
    int sender = -1;
    // An ASSERT inside a helper only leaves the helper, so this wrapper is needed to stop the test
    // as well. Afterwards the first run is alive, and sender is the writing end of its log.
    ASSERT_NO_FATAL_FAILURE(startRunHoldingItsTable(dir.path.string(), first, sender));

    const RunResult second = run({"run.txt"}, {.deadline = std::chrono::seconds(30)});
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.out, "Error creating run.zdapc .....");

    ASSERT_TRUE(FifoFeeder::writeAllTo(sender, "2,$GPZDA,000002\n"));
    ::close(sender);
    // Only the second row is left to read, since the first was already taken from the output. The
    // table checked below has both, so the refused run neither emptied nor changed it.
    EXPECT_EQ(readOutput(first), "       2.000        2.000\n" + kEnd);
    EXPECT_EQ(finishTool(first), 1);
    EXPECT_EQ(readFile(dir.file("run.zdapc")), "       1.000        1.000\n       2.000        2.000\n");
}

TEST_F(EndToEnd, TerminalThatIsAlsoTheLogGetsTheEcho)
{
    const Terminal terminal = openTerminal();
    // Through a link, so that the table lands here and not among the terminals.
    fs::create_symlink(terminal.name, dir.path / "tty.log");
    ToolProcess tool = startTool(dir.path.string(), {"tty.log"},
                                 {.stdoutMode = StdoutMode::Terminal, .deadline = std::chrono::seconds(30)});
    ::close(tool.out);
    // Standard output is the terminal, so its text is read from the controlling side. The
    // duplicate lets tool.out be closed apart from terminal.controller, which this test closes
    // itself.
    tool.out = ::dup(terminal.controller);
    ASSERT_TRUE(FifoFeeder::writeAllTo(terminal.controller, "1,$GPZDA,000001\n"));
    EXPECT_EQ(readOutput(tool, 26), "       1.000        1.000\n");
    ASSERT_TRUE(FifoFeeder::writeAllTo(terminal.controller, "\x04")); // end of input
    // Reads exactly the length of the closing text, because the test still holds terminal.device
    // open and no end of output would come.
    EXPECT_EQ(readOutput(tool, kEnd.size()), kEnd);
    EXPECT_EQ(finishTool(tool), 1);
    EXPECT_EQ(readFile(dir.file("tty.zdapc")), "       1.000        1.000\n");
    ::close(terminal.device);
    ::close(terminal.controller);
}

TEST_F(EndToEnd, SlowReaderOfNonBlockingOutputGetsEverything)
{
    writeFile(dir.file("big.txt"), manyLines(100000)); // an echo of 2.6 MB
    // The reader starts a second late, so the pipe fills and a non-blocking write is refused for
    // the moment. The tool has to wait and try again; dropping the refused bytes would leave gaps
    // that sameText finds.
    const RunResult result = run({"big.txt"},
                                 {.stdoutNonBlocking = true, .readerDelay = std::chrono::milliseconds(1000)});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(sameText(result.out, tableOf(100000) + kEnd));
}

// A device, and a regular file too large to finish (sparse: a terabyte of
// NUL bytes).
TEST_F(EndToEnd, EndlessLineRunsInConstantMemoryUntilStopped)
{
    fs::create_symlink("/dev/zero", dir.path / "zero.log");
    writeFile(dir.file("sparse.log"), "");
    ASSERT_EQ(::truncate(dir.file("sparse.log").c_str(), off_t{1} << 40), 0);
    for (const std::string base : {"zero", "sparse"}) {
        // Neither log has a line break within reach, so no row is ever complete and both the
        // output and the table stay empty. Only the signal ends the run, with status 128 + 15 =
        // 143 for SIGTERM.
        const RunResult result = run({base + ".log"}, {.addressSpaceLimit = kSafetyLimit,
                                                       .laterSignal = {SIGTERM, 0, std::chrono::milliseconds(1500)}});
        EXPECT_EQ(result.status, 128 + SIGTERM) << base;
        EXPECT_EQ(result.out, "") << base;
        EXPECT_EQ(readFile(dir.file(base + ".zdapc")), "") << base;
        expectSmallMemory(result, base + ".log");
    }
}

TEST_F(EndToEnd, GigabyteOfNulBytesRunsInConstantMemory)
{
    writeFile(dir.file("sparse.log"), "1,$GPZDA,000001\n");
    ASSERT_EQ(::truncate(dir.file("sparse.log").c_str(), off_t{1} << 30), 0); // then NUL bytes, without a line break
    const RunResult result = run({"sparse.log"}, {.addressSpaceLimit = kSafetyLimit});
    // The NUL bytes form a second line with nothing to match, so the first row is repeated.
    const std::string rows = "       1.000        1.000\n       1.000        1.000\n";
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, rows + kEnd);
    EXPECT_EQ(readFile(dir.file("sparse.zdapc")), rows);
    expectSmallMemory(result, "sparse.log");
}

TEST_F(EndToEnd, LinesOfHundredsOfMegabytesConvertInConstantMemory)
{
    ASSERT_EQ(::mkfifo(dir.file("long.log").c_str(), 0600), 0);
    constexpr std::size_t kBlocks = 128;
    const std::string block(std::size_t{1} << 20, 'x');
    const auto run_of = [&block](char c) { return std::string(block.size(), c); };
    // The last number is 0. followed by 128 * 1048576 = 134217728 zeros and a 1, which is 10 to
    // the power -134217729. With the exponent 134217733 the product is 10 to the power 4, so the
    // row shows 10000.000. Cutting off either the zeros or the exponent would give another value.
    const std::string exponent = std::to_string(kBlocks * block.size() + 5);
    // clang-format off
    FifoFeeder feeder(dir.file("long.log"),
                      {{run_of('7'), kBlocks}, {",$GPZDA,000001\n", 1},                 // a number past any double
                       {"2", 1}, {run_of(' '), kBlocks}, {"$GPZDA,000002\n", 1},        // blanks
                       {"3,$", 1}, {run_of('G'), kBlocks}, {",000003\n", 1},            // a tag
                       {"0.", 1}, {run_of('0'), kBlocks}, {"1e" + exponent + ",$GPZDA,000004\n", 1}}); // 1e4
    const RunResult result = run({"long.log"}, {.addressSpaceLimit = kSafetyLimit});
    // clang-format on
    const std::string table = "         inf        1.000\n"
                              "       2.000        2.000\n"
                              "       3.000        3.000\n"
                              "   10000.000        4.000\n";
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, table + kEnd);
    EXPECT_EQ(readFile(dir.file("long.zdapc")), table);
    expectSmallMemory(result, "long.log");
}

// A signal that ends the tool lands anywhere, also inside a write: over many
// runs, the table must always end with a whole row.
TEST_F(EndToEnd, StopSignalLeavesWholeRowsAndEndsByThatSignal)
{
    constexpr int kLines = 200000;
    // Each empty line gives one row of zeros, so all rows are alike and any length that is a
    // multiple of 26 can be checked against repeated rows.
    writeFile(dir.file("blank.log"), std::string(kLines, '\n'));
    const std::string row = "       0.000        0.000\n";
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    std::mt19937 random(5);
    int stopped = 0;
    for (int trial = 0; trial < 100; ++trial) {
        const int signal = signals[trial % 3];
        // Between 0 and 49 ms, from a generator with a fixed seed, so the delays are the same in
        // each test run even though the tool's progress is not.
        const auto delay = std::chrono::milliseconds(random() % 50);
        const RunResult result = run({"blank.log"},
                                     {.stdoutMode = StdoutMode::Closed, .laterSignal = {signal, 0, delay}});
        const std::string table = readFile(dir.file("blank.zdapc"));
        // Both endings are allowed: the signal may arrive only after the conversion is done, and
        // then the status is 1 and the table must be complete.
        ASSERT_TRUE(result.status == 128 + signal || result.status == 1)
            << "signal " << signal << ": " << result.status;
        ASSERT_EQ(table.size() % row.size(), 0U) << "signal " << signal << " after " << delay.count() << " ms";
        ASSERT_TRUE(sameText(table, repeatedLines(row, static_cast<int>(table.size() / row.size()))));
        if (result.status == 1) {
            ASSERT_EQ(table.size(), row.size() * kLines);
        }
        stopped += result.status == 128 + signal ? 1 : 0;
    }
    // If no run had been stopped, the checks above would have seen finished tables only and shown
    // nothing about signals.
    EXPECT_GT(stopped, 0);
}

// A reader of standard output that stalls (a pager, say) must not keep a
// stop signal from ending the tool.
TEST_F(EndToEnd, StopSignalEndsAWriteToAStalledReader)
{
    writeFile(dir.file("stall.log"), std::string(200000, '\n')); // far more than a pipe holds
    ToolProcess tool = startTool(dir.path.string(), {"stall.log"});
    EXPECT_EQ(readOutput(tool, 26), "       0.000        0.000\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the pipe fills, the tool waits
    ::kill(tool.pid, SIGTERM);
    int status = 0;
    bool ended = false;
    // Polls without blocking for up to 1000 * 10 ms, so a tool that does not end makes the test
    // fail instead of hang. A successful waitpid also reaps the process, which is why the
    // descriptors are closed by hand here rather than through finishTool.
    for (int i = 0; i < 1000 && !ended; ++i) {
        ended = ::waitpid(tool.pid, &status, WNOHANG) == tool.pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
        ::kill(tool.pid, SIGKILL);
        ::waitpid(tool.pid, &status, 0);
    }
    ::close(tool.out);
    ::close(tool.err);
    EXPECT_TRUE(ended) << "still writing to the stalled reader 10 s after SIGTERM";
    // This is the raw status from waitpid, not the 128 + signal form of RunResult, so it needs the
    // wait macros.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    const std::string table = readFile(dir.file("stall.zdapc"));
    // The signal may cut the echo, but the table must still end with a whole 26-byte row.
    EXPECT_EQ(table.size() % 26, 0U);
    EXPECT_GT(table.size(), 0U);
}

// A read that waits for a pipe ends at a stop signal at once; a signal that
// was ignored when the tool started stays ignored.
TEST_F(EndToEnd, StopSignalEndsAWaitingReadUnlessIgnoredAtStart)
{
    const struct {
        int signal;
        bool ignored;
    } cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGUSR1, false}, {SIGRTMIN, false},
                 {SIGHUP, true},  {SIGINT, true},   {SIGALRM, true}, {SIGQUIT, true}};
    // A tool that ends early must make the writes below fail, not end the
    // tests by SIGPIPE.
    struct IgnorePipeSignal {
        // Ignoring the signal holds for the whole process, so the old setting is kept and put back
        // by the destructor, which also runs when an ASSERT leaves the test early.
        IgnorePipeSignal() { previous = ::signal(SIGPIPE, SIG_IGN); }
        ~IgnorePipeSignal() { ::signal(SIGPIPE, previous); }
        sighandler_t previous;
    } const ignorePipeSignal;
    const std::string row1 = "       1.000        1.000\n";
    const std::string row2 = "       2.000        2.000\n";
    for (const auto& c : cases) {
        // mkfifo fails on a name that exists, so the FIFO of the case before has to go first.
        fs::remove(dir.file("live.log"));
        ASSERT_EQ(::mkfifo(dir.file("live.log").c_str(), 0600), 0);
        RunOptions options{.deadline = std::chrono::seconds(30)};
        if (c.ignored) {
            options.ignoredSignals = {c.signal};
        }
        ToolProcess tool = startTool(dir.path.string(), {"live.log"}, options);
        const int sender = ::open(dir.file("live.log").c_str(), O_WRONLY);
        ASSERT_GE(sender, 0);
        ASSERT_TRUE(FifoFeeder::writeAllTo(sender, "1,$GPZDA,000001\n"));
        // Having the first row proves that the tool is past its start and has handled the line, so
        // the signal meets it at or near the wait for more input.
        EXPECT_EQ(readOutput(tool, row1.size()), row1) << c.signal;
        ::kill(tool.pid, c.signal);
        if (c.ignored) {
            // Gives a signal that was not ignored after all time to end the tool, so that the
            // write below fails instead of slipping in first.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ASSERT_TRUE(FifoFeeder::writeAllTo(sender, "2,$GPZDA,000002\n"));
        }
        ::close(sender);
        // The first row was read above. A stopped tool must add nothing, not even the closing
        // text; one that ignores the signal converts the second line and ends normally when the
        // sender closes.
        EXPECT_EQ(readOutput(tool), c.ignored ? row2 + kEnd : "") << c.signal;
        EXPECT_EQ(finishTool(tool), c.ignored ? 1 : 128 + c.signal) << c.signal;
        EXPECT_EQ(readFile(dir.file("live.zdapc")), c.ignored ? row1 + row2 : row1) << c.signal;
    }
}

} // namespace
