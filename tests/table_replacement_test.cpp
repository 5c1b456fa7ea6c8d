// The table is a new file that takes the table's name: whatever had that
// name before is never written, and no other file changes.
#include "run_tool.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

const std::string kEnd = "End Of NMEA File reached";
const std::string kLogLine = "1,$GPZDA,000001\n";
const std::string kRow = "       1.000        1.000\n";

class TableReplacement : public ::testing::Test {
protected:
    RunResult run(const std::vector<std::string>& args, const RunOptions& options = {})
    {
        return runTool(dir.path.string(), args, options);
    }

    // Every name below the test's folder: a run must leave no passing file.
    std::set<std::string> names() const
    {
        std::set<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path)) {
            found.insert(fs::relative(entry.path(), dir.path).string());
        }
        return found;
    }

    void openToOthers(const fs::path& folder, fs::perms perms = fs::perms::others_read | fs::perms::others_exec)
    {
        fs::permissions(folder, perms, fs::perm_options::add);
    }

    TempDir dir;
};

struct stat statOf(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

constexpr uid_t kNobody = 65534;

// Makes `path` as the user nobody, so that it belongs to someone else.
void writeFileAsNobody(const std::string& path, const std::string& content, mode_t mode)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            ::_exit(1);
        }
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
        const bool written = fd >= 0 &&
                             ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()) &&
                             ::fchmod(fd, mode) == 0;
        ::_exit(written ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << path;
}

TEST_F(TableReplacement, HardLinkedTableLeavesItsOtherNameAlone)
{
    writeFile(dir.file("precious.txt"), "precious data\n");
    fs::create_hard_link(dir.path / "precious.txt", dir.path / "a.zdapc");
    writeFile(dir.file("a.log"), kLogLine);
    const RunResult result = run({"a.log"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, kRow + kEnd);
    EXPECT_EQ(readFile(dir.file("a.zdapc")), kRow);
    EXPECT_EQ(readFile(dir.file("precious.txt")), "precious data\n");
    EXPECT_EQ(fs::hard_link_count(dir.path / "precious.txt"), 1U);
    EXPECT_EQ(names(), (std::set<std::string>{"a.log", "a.zdapc", "precious.txt"}));
}

// A table name as long as the file system allows (255 bytes) is made, over
// an existing table and without one: the passing name, longer than the
// table's, must not stand in the way.
TEST_F(TableReplacement, TableOfTheLongestNameIsMade)
{
    for (const std::size_t baseLength : {239, 240, 249}) {
        const std::string base(baseLength, 'b');
        writeFile(dir.file(base + ".log"), kLogLine);
        for (const bool tableExists : {false, true}) {
            const RunResult result = run({base + ".log"});
            EXPECT_EQ(result.out, kRow + kEnd) << baseLength << (tableExists ? " over a table" : "");
            EXPECT_EQ(readFile(dir.file(base + ".zdapc")), kRow) << baseLength;
            EXPECT_EQ(names(), (std::set<std::string>{base + ".log", base + ".zdapc"})) << baseLength;
        }
        fs::remove(dir.file(base + ".log"));
        fs::remove(dir.file(base + ".zdapc"));
    }
}

// An older mode is not kept: the table is made as any new file is.
TEST_F(TableReplacement, NewTableHasTheModeOfANewFile)
{
    writeFile(dir.file("m.log"), kLogLine);
    const struct {
        int mask;
        mode_t mode;
    } cases[] = {{077, 0600}, {022, 0644}, {0, 0666}};
    for (const auto& c : cases) {
        writeFile(dir.file("m.zdapc"), "old");
        fs::permissions(dir.file("m.zdapc"), static_cast<fs::perms>(0606));
        const RunResult result = run({"m.log"}, {.fileCreationMask = c.mask});
        EXPECT_EQ(result.out, kRow + kEnd) << c.mask;
        const struct stat table = statOf(dir.file("m.zdapc"));
        EXPECT_EQ(table.st_mode & 07777, c.mode) << c.mask;
        EXPECT_EQ(table.st_uid, ::geteuid()) << c.mask;
        EXPECT_EQ(readFile(dir.file("m.zdapc")), kRow) << c.mask;
    }
    EXPECT_EQ(names(), (std::set<std::string>{"m.log", "m.zdapc"}));
}

// In a sticky folder (/tmp) another user's file of the table's name is
// replaced where rename may (as root), and refused where it may not.
TEST_F(TableReplacement, ForeignTableInAStickyFolder)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to act as two users";
    }
    const fs::path shared = dir.path / "shared";
    fs::create_directories(shared);
    fs::permissions(shared, static_cast<fs::perms>(01777));
    openToOthers(dir.path);
    writeFile((shared / "x.log").string(), kLogLine);
    writeFile((shared / "y.log").string(), kLogLine);

    // Root's run replaces nobody's table with one of its own.
    writeFileAsNobody((shared / "x.zdapc").string(), "theirs\n", 0666);
    const RunResult root = run({"shared/x.log"}, {.fileCreationMask = 077});
    EXPECT_EQ(root.out, kRow + kEnd);
    const struct stat table = statOf((shared / "x.zdapc").string());
    EXPECT_EQ(table.st_uid, 0U);
    EXPECT_EQ(table.st_mode & 07777, 0600U);
    EXPECT_EQ(readFile((shared / "x.zdapc").string()), kRow);

    // Nobody may not replace root's file there, however writable it is.
    writeFile((shared / "y.zdapc").string(), "root's\n");
    fs::permissions(shared / "y.zdapc", static_cast<fs::perms>(0666));
    const RunResult nobody = run({"shared/y.log"}, {.unprivileged = true});
    EXPECT_EQ(nobody.out, "Error creating shared/y.zdapc .....");
    EXPECT_EQ(readFile((shared / "y.zdapc").string()), "root's\n");
    EXPECT_EQ(statOf((shared / "y.zdapc").string()).st_uid, 0U);
    EXPECT_EQ(names(),
              (std::set<std::string>{"shared", "shared/x.log", "shared/x.zdapc", "shared/y.log", "shared/y.zdapc"}));
}

// A table that the user may not write stays as it was, as root too (the
// run is unprivileged).
TEST_F(TableReplacement, TableThatMayNotBeWrittenIsRefusedAndKept)
{
    openToOthers(dir.path);
    for (const auto& [folder, folderMode, tableMode] :
         {std::tuple{"readonly-table", 0777, 0444}, std::tuple{"readonly-folder", 0555, 0666}}) {
        fs::create_directories(dir.path / folder);
        writeFile(dir.file(std::string(folder) + "/t.log"), kLogLine);
        writeFile(dir.file(std::string(folder) + "/t.zdapc"), "kept\n");
        fs::permissions(dir.path / folder / "t.zdapc", static_cast<fs::perms>(tableMode));
        fs::permissions(dir.path / folder, static_cast<fs::perms>(folderMode));
        const RunResult result = run({std::string(folder) + "/t.log"}, {.unprivileged = true});
        EXPECT_EQ(result.status, 1) << folder;
        EXPECT_EQ(result.out, "Error creating " + std::string(folder) + "/t.zdapc .....") << folder;
        EXPECT_EQ(readFile(dir.file(std::string(folder) + "/t.zdapc")), "kept\n") << folder;
        EXPECT_EQ(statOf(dir.file(std::string(folder) + "/t.zdapc")).st_mode & 07777, static_cast<mode_t>(tableMode))
            << folder;
    }
    EXPECT_EQ(names(), (std::set<std::string>{"readonly-table", "readonly-table/t.log", "readonly-table/t.zdapc",
                                              "readonly-folder", "readonly-folder/t.log", "readonly-folder/t.zdapc"}));
}

// Runs that write the same table at the same time: each either writes the
// whole table or is refused, and the table is one run's whole table.
TEST_F(TableReplacement, RunsAtOnceOnOneTableNeverShareIt)
{
    constexpr int kRuns = 6;
    constexpr int kLines = 30000;
    std::vector<std::string> rows;
    for (int i = 0; i < kRuns; ++i) {
        std::string log;
        for (int line = 0; line < kLines; ++line) {
            log += std::to_string(i + 1) + ",$GPZDA,000001\n";
        }
        writeFile(dir.file("same." + std::to_string(i)), log);
        rows.push_back("       " + std::to_string(i + 1) + ".000        1.000\n");
    }
    std::vector<ToolProcess> tools;
    for (int i = 0; i < kRuns; ++i) {
        tools.push_back(startTool(dir.path.string(), {"same." + std::to_string(i)}));
    }
    std::set<std::string> tables;
    int refused = 0;
    for (int i = 0; i < kRuns; ++i) {
        const std::string out = readOutput(tools[static_cast<std::size_t>(i)]);
        EXPECT_EQ(finishTool(tools[static_cast<std::size_t>(i)]), 1);
        std::string table;
        for (int line = 0; line < kLines; ++line) {
            table += rows[static_cast<std::size_t>(i)];
        }
        if (out == "Error creating same.zdapc .....") {
            ++refused;
        } else {
            EXPECT_TRUE(out == table + kEnd) << "run " << i << " wrote " << out.size() << " bytes";
            tables.insert(table);
        }
    }
    EXPECT_LT(refused, kRuns);
    EXPECT_EQ(tables.count(readFile(dir.file("same.zdapc"))), 1U);
    EXPECT_EQ(names().size(), static_cast<std::size_t>(kRuns) + 1);
}

// A second run whose standard output is the table the first one holds
// (`>> TABLE`) must not put its message into that table.
TEST_F(TableReplacement, StandardOutputThatIsATableAnotherRunHoldsGetsNothing)
{
    ToolProcess first;
    int sender = -1;
    ASSERT_NO_FATAL_FAILURE(startRunHoldingItsTable(dir.path.string(), first, sender));

    const RunResult second = run({"run.txt", "run.zdapc"}, {.stdoutMode = StdoutMode::AppendToFile});
    EXPECT_EQ(second.status, 1);
    ::close(sender);
    EXPECT_EQ(readOutput(first), kEnd);
    EXPECT_EQ(finishTool(first), 1);
    EXPECT_EQ(readFile(dir.file("run.zdapc")), kRow);
}

// The early refusal of a FIFO must not open it: a reader waiting on it
// would take that open for a writer, and then see the end of its input.
TEST_F(TableReplacement, FifoTableWithAWaitingReaderIsLeftWaiting)
{
    ASSERT_EQ(::mkfifo(dir.file("f.zdapc").c_str(), 0600), 0);
    writeFile(dir.file("f.log"), kLogLine);
    std::atomic<bool> opened = false;
    std::thread reader([&] {
        const int fd = ::open(dir.file("f.zdapc").c_str(), O_RDONLY); // waits for a writer
        opened = true;
        ::close(fd);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const RunResult result = run({"f.log"});
    EXPECT_EQ(result.out, "Error creating f.zdapc .....");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(opened) << "the tool opened the FIFO";
    const int release = ::open(dir.file("f.zdapc").c_str(), O_WRONLY | O_NONBLOCK);
    reader.join();
    ::close(release);
}

// A device's folder gets no table, not even from root: /dev/null as the
// log would otherwise make /dev/null.zdapc.
TEST_F(TableReplacement, DeviceLogGetsNoTableAmongTheDevices)
{
    if (fs::exists("/dev/null.zdapc")) {
        GTEST_SKIP() << "/dev/null.zdapc exists already";
    }
    const RunResult result = run({"/dev/null"});
    const bool made = fs::exists("/dev/null.zdapc");
    if (made) {
        fs::remove("/dev/null.zdapc");
    }
    EXPECT_FALSE(made);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "Error creating /dev/null.zdapc .....");
}

} // namespace
