// Faults the report once had, each shown by a test that failed before its
// fix: the reason a read failed, rows of a table that hold no time, the
// clock figures as the man page defines them.
#include "../run_tool.h"
#include "../temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

RunOptions reportRun(std::vector<std::string> environment = {})
{
    RunOptions options;
    options.program = NMEACLOCK_REPORT_BINARY;
    options.mayWriteErrors = true;
    options.environment = std::move(environment);
    return options;
}

RunResult runReport(const TempDir& dir, const std::vector<std::string>& args, const RunOptions& options = reportRun())
{
    return runTool(dir.path.string(), args, options);
}

// A regular file with a size is read ahead in a second thread: the reason
// is that read's, not whatever errno the main thread holds.
TEST(ReportFaults, AFailedReadGivesItsOwnReason)
{
    TempDir dir;
    std::string log;
    for (int i = 0; i < 100; ++i) {
        log += std::to_string(1000 + i) + ".020,$GPZDA,12" + (i < 10 ? "000" : "00") + std::to_string(i) + ".00,15,12,2026\n";
    }
    writeFile(dir.file("t.unreadable.log"), log);
    const RunResult run = runReport(dir, {"t.unreadable.log"},
                                    reportRun({"NMEACLOCK_SHIM_READ_FAILS=1", "LD_PRELOAD=" NMEACLOCK_FAULT_SHIM,
                                               "ASAN_OPTIONS=verify_asan_link_order=0"}));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string("nmeaclock-report: cannot read t.unreadable.log: ") + std::strerror(EIO) + "\n");
}

} // namespace
