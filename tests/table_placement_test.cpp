// How the new table takes its name, under faults a test can only arrange
// with the fault shim: the name changing hands between the lock and the
// check, or between the look and the rename, a link planted at the passing
// name, file systems without RENAME_NOREPLACE or hard links, devices
// elsewhere than this machine has them, and stop signals before the table
// has its name.
#include "run_tool.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

#ifndef NMEACLOCK_TOOL_EMULATED // the shim is preloaded into a native tool only
const std::string kEnd = "End Of NMEA File reached";
const std::string kLogLine = "1,$GPZDA,000001\n";
const std::string kRow = "       1.000        1.000\n";

class TablePlacement : public ::testing::Test {
protected:
    void SetUp() override { writeFile(dir.file("t.log"), kLogLine); }

    RunResult run(const std::vector<std::string>& settings)
    {
        return runTool(dir.path.string(), {"t.log"}, withShim(settings));
    }

    std::set<std::string> names() const
    {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir.path)) {
            found.insert(entry.path().filename().string());
        }
        return found;
    }

    TempDir dir;
};

// Another file takes the table's name after the run opened the old table
// and before it locked it: the lock holds a file the name no longer leads
// to, and the run must not replace the newcomer.
TEST_F(TablePlacement, TableReplacedBeforeItsLockIsRefused)
{
    writeFile(dir.file("t.zdapc"), "old\n");
    writeFile(dir.file("newcomer"), "newcomer\n");
    const RunResult result = run({"NMEACLOCK_SHIM_FLOCK_RENAMES=" + dir.file("newcomer") + ":" + dir.file("t.zdapc")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "Error creating t.zdapc .....");
    EXPECT_EQ(readFile(dir.file("t.zdapc")), "newcomer\n");
    EXPECT_EQ(names(), (std::set<std::string>{"t.log", "t.zdapc"}));
}

// Without RENAME_NOREPLACE the table takes a free name by a hard link; without
// hard links too, by a plain rename. Either way: the table, and no passing
// file left.
TEST_F(TablePlacement, NewTableWithoutRenameNoReplaceOrHardLinks)
{
    const std::vector<std::vector<std::string>> fileSystems = {
        {"NMEACLOCK_SHIM_RENAMEAT2_FAILS=" + std::to_string(EINVAL)},
        {"NMEACLOCK_SHIM_RENAMEAT2_FAILS=" + std::to_string(ENOSYS)},
        {"NMEACLOCK_SHIM_RENAMEAT2_FAILS=" + std::to_string(ENOTSUP)},
        {"NMEACLOCK_SHIM_RENAMEAT2_FAILS=" + std::to_string(EINVAL),
         "NMEACLOCK_SHIM_LINK_FAILS=" + std::to_string(EPERM)},
        {"NMEACLOCK_SHIM_RENAMEAT2_FAILS=" + std::to_string(EINVAL),
         "NMEACLOCK_SHIM_LINK_FAILS=" + std::to_string(EOPNOTSUPP)},
    };
    for (const auto& settings : fileSystems) {
        const std::string label = ::testing::PrintToString(settings);
        fs::remove(dir.file("t.zdapc"));
        const RunResult result = run(settings);
        EXPECT_EQ(result.status, 1) << label;
        EXPECT_EQ(result.out, kRow + kEnd) << label;
        EXPECT_EQ(readFile(dir.file("t.zdapc")), kRow) << label;
        EXPECT_EQ(names(), (std::set<std::string>{"t.log", "t.zdapc"})) << label;
    }
    // A failure that says nothing of the file system is not taken for one.
    fs::remove(dir.file("t.zdapc"));
    const RunResult refused = run({"NMEACLOCK_SHIM_RENAMEAT2_FAILS=" + std::to_string(EIO)});
    EXPECT_EQ(refused.out, "Error creating t.zdapc .....");
    EXPECT_EQ(names(), (std::set<std::string>{"t.log"}));
}

// Another run makes the table in the moment between this run's look, which
// found no table, and its rename, on a file system with RENAME_NOREPLACE and
// on one with hard links only. A table that run still writes (locked) is
// kept and this run refused; one it has finished is replaced, as any
// table.
TEST_F(TablePlacement, TableMadeByAnotherRunJustBeforeTheRename)
{
    const struct {
        const char* lock;
        bool hardLinksOnly;
        bool replaced;
    } cases[] = {
        {"locked", false, false},
        {"locked", true, false},
        {"unlocked", false, true},
        {"unlocked", true, true},
    };
    for (const auto& c : cases) {
        const std::string label = std::string(c.lock) + (c.hardLinksOnly ? ", hard links only" : "");
        fs::remove(dir.file("t.zdapc"));
        std::vector<std::string> settings = {"NMEACLOCK_SHIM_NAME_TAKEN=" + std::string(c.lock) + ":" +
                                             dir.file("t.zdapc")};
        if (c.hardLinksOnly) {
            settings.push_back("NMEACLOCK_SHIM_RENAMEAT2_FAILS=" + std::to_string(EINVAL));
        }
        const RunResult result = run(settings);
        EXPECT_EQ(result.status, 1) << label;
        EXPECT_EQ(result.out, c.replaced ? kRow + kEnd : "Error creating t.zdapc .....") << label;
        EXPECT_EQ(readFile(dir.file("t.zdapc")), c.replaced ? kRow : "another run's table\n") << label;
        EXPECT_EQ(names(), (std::set<std::string>{"t.log", "t.zdapc"})) << label;
    }
}

// A link to someone's file planted at the passing name just before the run
// makes its passing file there (a hard link, or a symbolic one): the run
// makes its file under another name, and the linked file and the link stay
// as they were.
TEST_F(TablePlacement, LinkPlantedAtThePassingNameIsLeftAlone)
{
    const std::string precious = "precious data, longer than a row of the table\n";
    for (const std::string kind : {"hard", "symbolic"}) {
        SCOPED_TRACE(kind);
        for (const std::string& name : names()) {
            if (name != "t.log") {
                fs::remove(dir.path / name);
            }
        }
        writeFile(dir.file("precious.txt"), precious);
        const RunResult result = run({"NMEACLOCK_SHIM_PLANT_LINK=" + kind + ":" + dir.file("precious.txt")});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, kRow + kEnd);
        EXPECT_EQ(readFile(dir.file("t.zdapc")), kRow);
        EXPECT_EQ(readFile(dir.file("precious.txt")), precious);
        EXPECT_FALSE(fs::equivalent(dir.path / "t.zdapc", dir.path / "precious.txt"));
        std::set<std::string> planted = names();
        for (const char* name : {"t.log", "t.zdapc", "precious.txt"}) {
            planted.erase(name);
        }
        EXPECT_EQ(planted.size(), 1U);
        if (planted.size() != 1) {
            continue;
        }
        const fs::path link = dir.path / *planted.begin();
        EXPECT_EQ(link.filename().string().rfind(".t.zdapc.", 0), 0U) << link;
        EXPECT_EQ(fs::is_symlink(link), kind == "symbolic");
        EXPECT_TRUE(fs::equivalent(link, dir.path / "precious.txt"));
    }
}

// Whether a folder is among the devices is told by the folder /dev and the
// file system it lies on, here both moved into the test's folder. Refused:
// the devices' folder itself, where it lies on the root's file system (a
// /dev made of plain folders), and any folder on the devices' own file
// system, where that is not the root's (devtmpfs). A folder elsewhere on
// the root's file system gets its table.
TEST_F(TablePlacement, TableAmongTheDevicesIsRefused)
{
    fs::create_directories(dir.path / "dev" / "sub");
    fs::create_directories(dir.path / "elsewhere");
    struct stat here {};
    ASSERT_EQ(::stat(dir.path.c_str(), &here), 0);
    std::string otherFileSystem; // for a root that is not where the devices are
    for (const char* folder : {"/proc", "/sys", "/dev", "/"}) {
        struct stat status {};
        if (otherFileSystem.empty() && ::stat(folder, &status) == 0 && status.st_dev != here.st_dev) {
            otherFileSystem = folder;
        }
    }
    const struct {
        const char* folder;
        bool rootElsewhere;
        bool refused;
    } cases[] = {
        {"dev", false, true},
        {"dev/sub", true, true},
        {"elsewhere", false, false},
    };
    for (const auto& c : cases) {
        const std::string label = std::string(c.folder) + (c.rootElsewhere ? ", root elsewhere" : "");
        if (c.rootElsewhere && otherFileSystem.empty()) {
            // Said, not hidden: this case alone shows the check on the
            // devices' file system at work.
            std::cout << "[  NOTE    ] case \"" << label << "\" skipped: every folder is on one file system\n";
            continue;
        }
        writeFile(dir.file(std::string(c.folder) + "/d.log"), kLogLine);
        const RunResult result = runTool(dir.path.string(), {std::string(c.folder) + "/d.log"},
                                         withShim({"NMEACLOCK_SHIM_DEVICES=" + dir.file("dev"),
                                                   "NMEACLOCK_SHIM_ROOT=" +
                                                       (c.rootElsewhere ? otherFileSystem : dir.path.string())}));
        const std::string table = std::string(c.folder) + "/d.zdapc";
        EXPECT_EQ(result.status, 1) << label;
        EXPECT_EQ(result.out, c.refused ? "Error creating " + table + " ....." : kRow + kEnd) << label;
        EXPECT_EQ(fs::exists(dir.path / table), !c.refused) << label;
        for (const auto& entry : fs::directory_iterator(dir.path / c.folder)) {
            EXPECT_NE(entry.path().filename().string().rfind(".d.zdapc.", 0), 0U) << label << ": " << entry.path();
        }
        fs::remove(dir.path / c.folder / "d.log");
        fs::remove(dir.path / table);
    }
}

// A stop signal before the table takes its name: no rows would replace the
// old table, which stays as it was; the process ends by the signal, the
// first where two come.
TEST_F(TablePlacement, StopSignalBeforeTheTableHasItsNameChangesNothing)
{
    const std::vector<std::vector<int>> signalLists = {{SIGTERM}, {SIGTERM, SIGINT}, {SIGINT, SIGTERM}};
    for (const std::vector<int>& signals : signalLists) {
        const std::string raised = signalList(signals);
        for (const bool tableExists : {true, false}) {
            const std::string label = raised + (tableExists ? " over a table" : "");
            fs::remove(dir.file("t.zdapc"));
            if (tableExists) {
                writeFile(dir.file("t.zdapc"), "old\n");
            }
            const RunResult result = run({"NMEACLOCK_SHIM_FLOCK_RAISES=" + raised});
            EXPECT_EQ(result.status, 128 + signals.front()) << label;
            EXPECT_EQ(result.out, "") << label;
            if (tableExists) {
                EXPECT_EQ(readFile(dir.file("t.zdapc")), "old\n") << label;
                EXPECT_EQ(names(), (std::set<std::string>{"t.log", "t.zdapc"})) << label;
            } else {
                EXPECT_EQ(names(), (std::set<std::string>{"t.log"})) << label;
            }
        }
    }
}
#endif

} // namespace
