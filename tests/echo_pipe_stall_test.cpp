// The echo through a pipe whose reader stalls while the tool is in the
// middle of a write, then a stop signal: the tool must end at once by that
// signal, and its reader must get whole rows only. A pipe takes a write
// without waiting only where it has free slots for it; how full those
// slots are is not what FIONREAD tells (a reader that takes odd sizes
// leaves part pages behind, and the reader may shrink the pipe), so a
// write sized by FIONREAD can wait inside the kernel, where a signal cuts
// it at a page.
#include "run_tool.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>

namespace {

// Rows of many lengths, so that pages end inside rows.
std::string varyingLog()
{
    std::mt19937_64 random(22);
    std::string log;
    for (int i = 0; i < 200000; ++i) {
        log += std::to_string(random() % 100000000000ULL) + "." + std::to_string(random() % 1000) + ",$GPGGA," +
               std::to_string(100000 + random() % 100000) + ".00,x\n";
    }
    return log;
}

// Whether the process has ended within `limit`, leaving it to be reaped.
bool endsWithin(pid_t pid, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    do {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

// Whether the process waits inside write(2) now, read off /proc; false
// where that cannot be read.
bool waitsInWrite(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::string number;
    return (in >> number) && number == std::to_string(SYS_write);
}

// Every byte of `out` is in whole rows of "%12.3f %12.3f\n".
::testing::AssertionResult wholeRows(const std::string& out)
{
    if (!out.empty() && out.back() != '\n') {
        const std::size_t lastFeed = out.rfind('\n');
        return ::testing::AssertionFailure()
               << "ends in a part row: \"" << out.substr(lastFeed == std::string::npos ? 0 : lastFeed + 1) << "\"";
    }
    return ::testing::AssertionSuccess();
}

class EchoPipeStall : public ::testing::Test {
protected:
    void SetUp() override { writeFile(dir.file("run.log"), varyingLog()); }

    // The stall and the signal: nothing more is read until the tool has
    // ended, which must be at once; then the rest, all in whole rows.
    void stopAndCheck(ToolProcess& tool, std::string out)
    {
        ::kill(tool.pid, SIGTERM);
        EXPECT_TRUE(endsWithin(tool.pid, std::chrono::milliseconds(4000)))
            << "SIGTERM did not end the tool while its reader stalled";
        out += readOutput(tool);
        EXPECT_EQ(finishTool(tool), 128 + SIGTERM);
        EXPECT_TRUE(wholeRows(out)) << out.size() << " bytes on standard output";
        const std::string table = readFile(dir.file("run.zdapc"));
        EXPECT_TRUE(wholeRows(table));
        EXPECT_GE(table.size(), out.size());
        EXPECT_EQ(table.compare(0, out.size(), out), 0);
    }

    TempDir dir;
};

// The reader shrinks the pipe to one page while the tool echoes a block
// (`fcntl(F_SETPIPE_SZ)` on the read end, allowed once the pipe is empty),
// then stalls.
TEST_F(EchoPipeStall, PipeShrunkByTheReader)
{
    ToolProcess tool = startTool(dir.path.string(), {"run.log"});
    std::string out = readOutput(tool, 100000);
    for (;;) {
        if (::fcntl(tool.out, F_SETPIPE_SZ, 4096) >= 0) {
            break;
        }
        ASSERT_EQ(errno, EBUSY);
        char buffer[65536];
        const ssize_t got = ::read(tool.out, buffer, sizeof buffer);
        ASSERT_GT(got, 0);
        out.append(buffer, static_cast<std::size_t>(got));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the tool fills the page and waits
    stopAndCheck(tool, out);
}

// The reader takes odd sizes, as a pager or a script reading lines does,
// then stalls: at the moment the tool is seen waiting inside a write, or
// after a while if it never is.
TEST_F(EchoPipeStall, ReaderOfOddSizes)
{
    if (!std::ifstream("/proc/self/syscall")) {
        GTEST_SKIP() << "no /proc/PID/syscall to see the tool wait in a write";
    }
    std::mt19937 random(7);
    for (int run = 0; run < 3; ++run) {
        ToolProcess tool = startTool(dir.path.string(), {"run.log"});
        std::string out;
        while (out.size() < (std::size_t{1} << 20)) {
            const std::string got = readOutput(tool, 1 + random() % 6000);
            if (got.empty()) {
                break;
            }
            out += got;
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
            if (waitsInWrite(tool.pid)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (waitsInWrite(tool.pid)) {
                    break;
                }
            }
        }
        SCOPED_TRACE("run " + std::to_string(run) + ", stalled after " + std::to_string(out.size()) + " bytes");
        stopAndCheck(tool, out);
    }
}

} // namespace
