// Signals that end the built tool: every one that can be caught leaves
// whole rows in the table and on standard output; SIGKILL at most one part
// row at the table's end.
#include "io/stop_signals.h"
#include "run_tool.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::string kRow = "       0.000        0.000\n";
constexpr std::size_t kBlankLines = 200000;

class Signals : public ::testing::Test {
protected:
    void SetUp() override { writeFile(dir.file("blank.log"), std::string(kBlankLines, '\n')); }

    TempDir dir;
};

// Waits (at most 10 s) until process `pid` has ended, leaving it to be reaped.
bool waitUntilEnded(pid_t pid)
{
    for (int i = 0; i < 1000; ++i) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The length of `text` made of whole rows from its start, then any prefix
// of a row: what is left over is a part row.
std::size_t wholeRowsLength(const std::string& text)
{
    std::size_t length = 0;
    while (text.compare(length, kRow.size(), kRow) == 0 && length + kRow.size() <= text.size()) {
        length += kRow.size();
    }
    return length;
}

std::string signalName(int signal)
{
    return std::to_string(signal) + " (" + ::strsignal(signal) + ")";
}

// Every signal whose default ends the process and that comes from outside
// it, but those the tool ignores (PIPE, XFSZ): each must be caught.
std::vector<int> endingSignals()
{
    std::vector<int> signals = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGALRM, SIGUSR1,
                                SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO};
#ifdef SIGPWR
    signals.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
    signals.push_back(SIGSTKFLT);
#endif
    return signals;
}

// A signal lands anywhere, also inside a write of 256 KiB, which the kernel
// would cut at a page were the signal deadly there. Over many runs, the
// table must always end with a whole row.
TEST_F(Signals, EveryCatchableEndingSignalLeavesWholeRows)
{
    std::vector<std::pair<int, int>> signalRuns = {{SIGALRM, 30}, {SIGUSR1, 30}};
    for (const int signal : endingSignals()) {
        if (signal != SIGALRM && signal != SIGUSR1) {
            signalRuns.emplace_back(signal, 4);
        }
    }
#ifndef NMEACLOCK_TOOL_EMULATED // qemu-user keeps some real-time signals for itself
    for (const int signal : {SIGRTMIN, SIGRTMIN + 5, SIGRTMAX}) {
        signalRuns.emplace_back(signal, 4);
    }
#endif
    std::mt19937 random(21);
    for (const auto& [signal, runs] : signalRuns) {
        int stopped = 0;
        // A busy machine may finish runs before their signal: then more runs,
        // signalled at once, until one is stopped.
        for (int run = 0; run < runs || (stopped == 0 && run < runs + 20); ++run) {
            const auto delay = std::chrono::milliseconds(run < runs ? random() % 8 : 0); // a run takes about 10 ms
            const RunResult result = runTool(dir.path.string(), {"blank.log"},
                                             {.stdoutMode = StdoutMode::Closed, .laterSignal = {signal, 0, delay}});
            const std::string table = readFile(dir.file("blank.zdapc"));
            ASSERT_TRUE(result.status == 128 + signal || result.status == 1)
                << signalName(signal) << ": status " << result.status;
            ASSERT_EQ(wholeRowsLength(table), table.size())
                << signalName(signal) << " after " << delay.count() << " ms";
            if (result.status == 1) {
                ASSERT_EQ(table.size(), kRow.size() * kBlankLines) << signalName(signal);
            }
            stopped += result.status == 128 + signal ? 1 : 0;
        }
        EXPECT_GT(stopped, 0) << signalName(signal);
    }
}

// SIGKILL cannot be caught: a write it cuts short leaves at most one part
// row, at the table's end. A kill between the passing file's making and its
// rename leaves that file beside the table (the log, the table and it).
TEST_F(Signals, KillLeavesAtMostOnePartRowAtTheEnd)
{
    // A kill between the passing file's creation and its rename leaves that
    // file behind (the man page says so); it is empty, as no row is written
    // before the rename. A run that ends by itself leaves none, and nothing
    // else may appear.
    const auto passingFiles = [&] {
        std::size_t count = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir.path)) {
            const std::string name = entry.path().filename().string();
            if (name == "blank.log" || name == "blank.zdapc") {
                continue;
            }
            EXPECT_EQ(name.rfind(".blank.zdapc.", 0), 0U) << name;
            EXPECT_EQ(fs::file_size(entry.path()), 0U) << name;
            ++count;
        }
        return count;
    };
    std::mt19937 random(9);
    for (int run = 0; run < 30; ++run) {
        const std::size_t passingBefore = passingFiles();
        const auto delay = std::chrono::milliseconds(random() % 8); // the whole run takes about 10 ms
        const RunResult result = runTool(dir.path.string(), {"blank.log"},
                                         {.stdoutMode = StdoutMode::Closed, .laterSignal = {SIGKILL, 0, delay}});
        const std::string table = readFile(dir.file("blank.zdapc"));
        ASSERT_TRUE(result.status == 128 + SIGKILL || result.status == 1) << result.status;
        const std::size_t whole = wholeRowsLength(table);
        ASSERT_LT(table.size() - whole, kRow.size()) << "after " << delay.count() << " ms";
        ASSERT_EQ(table.substr(whole), kRow.substr(0, table.size() - whole));
        ASSERT_LE(passingFiles(), passingBefore + (result.status == 1 ? 0 : 1)) << "after " << delay.count() << " ms";
    }
}

// A reader of standard output that stalls (a pager, `(sleep 9; cat)`) and a
// stop signal while the tool waits for it: the echo, too, ends with a whole
// row, so that no reader takes a cut number for a whole one.
TEST_F(Signals, EchoToAStalledReaderEndsWithAWholeRow)
{
    const std::size_t takenFirst[] = {1, 1000, 33333, 100001};
    const int signals[] = {SIGTERM, SIGINT, SIGUSR1, SIGALRM};
    for (std::size_t i = 0; i < std::size(signals); ++i) {
        const int signal = signals[i];
        ToolProcess tool = startTool(dir.path.string(), {"blank.log"});
        std::string out = readOutput(tool, takenFirst[i]);
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the pipe fills, the tool waits
        ::kill(tool.pid, signal);
        // Still stalled until the tool has ended: what it wrote is all it
        // will write, and must end with a row.
        EXPECT_TRUE(waitUntilEnded(tool.pid)) << signalName(signal);
        out += readOutput(tool);
        EXPECT_EQ(finishTool(tool), 128 + signal) << signalName(signal);
        EXPECT_EQ(wholeRowsLength(out), out.size()) << signalName(signal) << ": " << out.size() << " bytes";
        const std::string table = readFile(dir.file("blank.zdapc"));
        EXPECT_EQ(wholeRowsLength(table), table.size()) << signalName(signal);
        EXPECT_GE(table.size(), out.size()) << signalName(signal);
    }
}

// Every ending signal is caught (read from the kernel's own list, in
// /proc), once the tool has started converting; PIPE and XFSZ are ignored.
TEST_F(Signals, EveryEndingSignalIsCaught)
{
#ifdef NMEACLOCK_TOOL_EMULATED
    GTEST_SKIP() << "the emulator's own signal handling shows in /proc";
#else
    ASSERT_EQ(::mkfifo(dir.file("fifo.log").c_str(), 0600), 0);
    const int writer = ::open(dir.file("fifo.log").c_str(), O_RDWR | O_CLOEXEC); // the tool's open need not wait
    ASSERT_GE(writer, 0);
    ToolProcess tool = startTool(dir.path.string(), {"fifo.log"});
    ASSERT_EQ(::write(writer, "\n", 1), 1);
    EXPECT_EQ(readOutput(tool, kRow.size()), kRow); // converting: the handlers are in place
    const std::string status = readFile("/proc/" + std::to_string(tool.pid) + "/status");
    const auto mask = [&](const std::string& field) {
        const std::size_t at = status.find("\n" + field + ":\t");
        return at == std::string::npos ? 0ULL : std::stoull(status.substr(at + field.size() + 3), nullptr, 16);
    };
    const unsigned long long caught = mask("SigCgt");
    const unsigned long long ignored = mask("SigIgn");
    const auto bit = [](int signal) { return 1ULL << (signal - 1); };
    std::vector<int> expected = endingSignals();
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        expected.push_back(signal);
    }
    for (const int signal : expected) {
        EXPECT_NE(caught & bit(signal), 0U) << signalName(signal) << " is not caught";
    }
    for (const int signal : {SIGPIPE, SIGXFSZ}) {
        EXPECT_NE(ignored & bit(signal), 0U) << signalName(signal) << " is not ignored";
    }
    ::close(writer);
    EXPECT_EQ(readOutput(tool), "End Of NMEA File reached");
    EXPECT_EQ(finishTool(tool), 1);
#endif
}

// Standard output a regular file (`> out.txt`): a stop leaves no message in it.
TEST_F(Signals, StopWithStandardOutputToAFileWritesNoMessage)
{
    fs::create_symlink("/dev/zero", dir.path / "zero.log"); // a line that never ends: no rows
    writeFile(dir.file("out.txt"), "");
    const RunResult result = runTool(dir.path.string(), {"zero.log", "out.txt"},
                                     {.stdoutMode = StdoutMode::AppendToFile,
                                      .laterSignal = {SIGTERM, 0, std::chrono::milliseconds(300)}});
    EXPECT_EQ(result.status, 128 + SIGTERM);
    EXPECT_EQ(readFile(dir.file("out.txt")), "");
    EXPECT_EQ(readFile(dir.file("zero.zdapc")), "");
}

#ifndef NMEACLOCK_TOOL_EMULATED // the shim is preloaded into a native tool only
// A stop signal just before the tool waits, for a log that is a pipe nobody
// writes to or for a reader of standard output that has stopped reading:
// raised by the shim as the signals are blocked for the look at the flag,
// or as the wait begins. Either way the tool must not wait: it ends by the
// signal (the first of two) with whole rows. A signal lost there would
// leave it waiting for good.
TEST_F(Signals, StopSignalJustBeforeAWaitIsNotLost)
{
    ASSERT_EQ(::mkfifo(dir.file("silent.log").c_str(), 0600), 0);
    const int writer = ::open(dir.file("silent.log").c_str(), O_RDWR | O_CLOEXEC); // held open, never written
    ASSERT_GE(writer, 0);
    const struct {
        const char* log;
        const char* table;
        const char* moment;
        std::vector<int> signals;
    } cases[] = {
        {"silent.log", "silent.zdapc", "BLOCK", {SIGTERM}},
        {"silent.log", "silent.zdapc", "WAIT", {SIGTERM}},
        {"blank.log", "blank.zdapc", "BLOCK", {SIGINT, SIGTERM}},
        {"blank.log", "blank.zdapc", "WAIT", {SIGINT, SIGTERM}},
    };
    for (const auto& c : cases) {
        const std::string raised = signalList(c.signals);
        const std::string label = std::string(c.log) + ", " + c.moment + "_RAISES=" + raised;
        // Standard output is read only once the tool has ended: it stays full.
        ToolProcess tool = startTool(dir.path.string(), {c.log},
                                     withShim({"NMEACLOCK_SHIM_" + std::string(c.moment) + "_RAISES=" + raised}));
        const bool ended = waitUntilEnded(tool.pid);
        EXPECT_TRUE(ended) << label << ": still waiting 10 s after the signal";
        if (!ended) {
            ::kill(tool.pid, SIGKILL);
        }
        const std::string out = readOutput(tool);
        EXPECT_EQ(finishTool(tool), 128 + c.signals.front()) << label;
        EXPECT_EQ(wholeRowsLength(out), out.size()) << label << ": " << out.size() << " bytes";
        const std::string table = readFile(dir.file(c.table));
        EXPECT_EQ(wholeRowsLength(table), table.size()) << label;
        EXPECT_GE(table.size(), out.size()) << label;
        EXPECT_LT(table.size(), kRow.size() * kBlankLines) << label << ": the whole log converted";
    }
    ::close(writer);
}
#endif

// No stop signal restarts the call it interrupts (SA_RESTART): a read that
// waits, here on a pipe nobody writes to, returns at once. Checked in a
// child of the tests, which takes nothing from the machine.
TEST(StopSignals, InterruptAWaitingRead)
{
    const sigset_t stopSet = stopSignalSet();
    int checked = 0;
    for (int signal = 1; signal < NSIG; ++signal) {
        if (::sigismember(&stopSet, signal) != 1) {
            continue;
        }
#ifdef NMEACLOCK_TOOL_EMULATED
        if (signal >= SIGRTMIN) {
            continue; // qemu-user keeps some real-time signals for itself
        }
#endif
        ++checked;
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            catchStopSignals();
            int silent[2];
            if (::pipe(silent) != 0) {
                ::_exit(2);
            }
            (void)::write(ready[1], "r", 1);
            char byte = 0;
            const ssize_t got = ::read(silent[0], &byte, 1); // waits: the write end stays open
            ::_exit(got < 0 && errno == EINTR && stopSignal() == signal ? 0 : 1);
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        // Again and again: a signal that comes before the read has nothing to end.
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 200 && !ended; ++i) {
            if (i % 10 == 0) {
                ::kill(child, signal);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ended = ::waitpid(child, &status, WNOHANG) == child;
        }
        if (!ended) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        EXPECT_TRUE(ended) << signalName(signal) << ": the read went on waiting";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << signalName(signal) << ": " << status;
    }
    EXPECT_GE(checked, 13);
}

// A handler already in place when the stop signals are caught (a
// profiler's SIGPROF) is kept; so is an ignored signal.
TEST(StopSignals, KeepHandlersAlreadyThere)
{
    const pid_t child = ::fork();
    if (child == 0) {
        struct sigaction own {};
        own.sa_handler = [](int) {};
        ::sigaction(SIGPROF, &own, nullptr);
        ::signal(SIGUSR2, SIG_IGN);
        catchStopSignals();
        struct sigaction profiling {};
        struct sigaction user {};
        struct sigaction terminate {};
        ::sigaction(SIGPROF, nullptr, &profiling);
        ::sigaction(SIGUSR2, nullptr, &user);
        ::sigaction(SIGTERM, nullptr, &terminate);
        const bool kept = profiling.sa_handler == own.sa_handler && user.sa_handler == SIG_IGN &&
                          terminate.sa_handler != SIG_DFL;
        ::_exit(kept ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
