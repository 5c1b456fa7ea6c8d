#pragma once

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Built with AddressSanitizer (GCC says so one way, Clang another): its
// runtime does not suit some tests.
#if defined(__SANITIZE_ADDRESS__)
#define NMEACLOCK_TEST_ASAN
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NMEACLOCK_TEST_ASAN
#endif
#endif

// Where the built nmeaclock's standard output goes.
enum class StdoutMode {
    Captured,     // read to the end
    AppendToLog,  // appended to the file named by the first argument, like `>> LOG`
    ReadWriteLog, // the file named by the first argument, opened like `1<> LOG`
    IntoTable,    // written to the file named by the second argument, like `> TABLE`
    AppendToFile, // appended to the file named by the second argument, like `>> FILE`
    Terminal,     // the terminal named by the first argument (see openTerminal)
    Closed,       // the tool starts with standard output closed
    ReaderQuits,  // the reader takes one line and goes away, like `head -1`
};

// A signal sent once the tool has written `afterOutput` bytes to standard
// output and `afterTime` has passed since its start.
struct LaterSignal {
    int signal = 0;
    std::size_t afterOutput = 0;
    std::chrono::milliseconds afterTime{0};
};

struct RunOptions {
    StdoutMode stdoutMode = StdoutMode::Captured;
    rlim_t addressSpaceLimit = RLIM_INFINITY;
    // Like `ulimit -d`: the heap and private mappings, in bytes.
    rlim_t dataLimit = RLIM_INFINITY;
    rlim_t fileSizeLimit = RLIM_INFINITY;     // like `ulimit -f`, in bytes
    bool unprivileged = false;                // as root, run as the user nobody, so that permissions apply
    bool stdoutNonBlocking = false;           // the captured pipe set to O_NONBLOCK, as some callers leave it
    std::chrono::milliseconds readerDelay{0}; // the reader of standard output starts late
    std::vector<int> ignoredSignals{};        // ignored when the tool starts, as nohup arranges
    LaterSignal laterSignal{};
    // Past it the tool is killed and the test fails: a hang must not wait for ctest's timeout.
    std::chrono::milliseconds deadline{60000};
    int fileCreationMask = -1;              // the umask the tool starts with; -1 the test's own
    std::vector<std::string> environment{}; // "NAME=value", added to the test's own
    std::string program{};                  // another built program to run; empty: nmeaclock
    bool mayWriteErrors = false;            // standard error is the result's, not checked empty
    std::string standardInput{};            // a file to read standard input from; empty: the test's own
};

struct ToolProcess {
    pid_t pid = -1;
    int out = -1; // the read end of the tool's standard output
    int err = -1; // the read end of its standard error
    std::string errText;
    std::string command; // names the run in failure messages
    std::chrono::steady_clock::time_point deadline;
    std::chrono::steady_clock::time_point started;
    LaterSignal laterSignal{};
    std::size_t outputSeen = 0;
    long peakMemoryKiB = 0; // the tool's peak resident memory, once finished
    bool mayWriteErrors = false;
};

struct RunResult {
    std::string out;
    std::string err; // with RunOptions::mayWriteErrors
    int status = -1; // exit status, or 128 + signal
    long peakMemoryKiB = 0;
};

namespace run_tool_detail {

inline void becomeUnprivileged()
{
    if (::geteuid() != 0) {
        return;
    }
    constexpr gid_t kNobody = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
        ::_exit(126);
    }
}

// The unprivileged user may not reach the build (a clone in /root or in a
// mode-0700 folder): it runs a copy in a folder of its own that anyone may
// enter, removed when the tests end. An emulated tool is copied with a script
// beside it that runs the copy under the emulator.
struct ToolCopy {
    ToolCopy() : folder(makeTemporaryFolder("nmeaclock-tool"))
    {
        using std::filesystem::perms;
        const perms everyoneRuns = perms::owner_all | perms::group_read | perms::group_exec | perms::others_read |
                                   perms::others_exec;
        std::filesystem::permissions(folder, everyoneRuns);
#ifdef NMEACLOCK_TOOL_EMULATED
        const std::string binary = (folder / "nmeaclock-foreign").string();
        std::filesystem::copy_file(NMEACLOCK_FOREIGN_BINARY, binary);
        std::filesystem::permissions(binary, everyoneRuns);
        program = (folder / "nmeaclock").string();
        writeFile(program, "#!/bin/sh\nexec " NMEACLOCK_TOOL_EMULATED " " + binary + " \"$@\"\n");
#else
        program = (folder / "nmeaclock").string();
        std::filesystem::copy_file(NMEACLOCK_BINARY, program);
#endif
        std::filesystem::permissions(program, everyoneRuns);
    }
    ~ToolCopy()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    ToolCopy(const ToolCopy&) = delete;
    ToolCopy& operator=(const ToolCopy&) = delete;

    std::filesystem::path folder;
    std::string program;
};

// The program a run starts: the build's own, or for an unprivileged run as
// root a copy that user can reach.
inline std::string programFor(const RunOptions& options)
{
    if (!options.program.empty()) {
        return options.program;
    }
    if (options.unprivileged && ::geteuid() == 0) {
        static const ToolCopy copy;
        return copy.program;
    }
    return NMEACLOCK_BINARY;
}

inline int openStdoutTarget(StdoutMode mode, const std::vector<std::string>& args)
{
    switch (mode) {
    case StdoutMode::AppendToLog:
        return ::open(args.at(0).c_str(), O_WRONLY | O_APPEND);
    case StdoutMode::ReadWriteLog:
        return ::open(args.at(0).c_str(), O_RDWR);
    case StdoutMode::IntoTable:
        return ::open(args.at(1).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    case StdoutMode::AppendToFile:
        return ::open(args.at(1).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    case StdoutMode::Terminal:
        return ::open(args.at(0).c_str(), O_RDWR | O_NOCTTY);
    default:
        return -1;
    }
}

inline void redirectStdout(const RunOptions& options, const std::vector<std::string>& args, int pipeEnd)
{
    if (options.stdoutMode == StdoutMode::Closed) {
        ::close(STDOUT_FILENO);
        return;
    }
    const int target = openStdoutTarget(options.stdoutMode, args);
    ::dup2(target >= 0 ? target : pipeEnd, STDOUT_FILENO);
    if (target >= 0) {
        ::close(target);
    }
    if (options.stdoutNonBlocking) {
        ::fcntl(STDOUT_FILENO, F_SETFL, ::fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
    }
}

inline void setLimit(int resource, rlim_t value)
{
    const rlimit limit{value, value};
    ::setrlimit(resource, &limit);
}

inline int millisecondsLeft(const ToolProcess& tool)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(tool.deadline -
                                                                            std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

// Sends the later signal once it is due; the milliseconds until it is due,
// or -1 if it is sent, not asked for, or waits for output.
inline int signalIfDue(ToolProcess& tool)
{
    LaterSignal& later = tool.laterSignal;
    if (later.signal == 0 || tool.outputSeen < later.afterOutput) {
        return -1;
    }
    const auto due = tool.started + later.afterTime;
    const auto now = std::chrono::steady_clock::now();
    if (now < due) {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count()) + 1;
    }
    ::kill(tool.pid, later.signal);
    later.signal = 0;
    return -1;
}

// Takes whatever standard error holds now, so that a chatty tool cannot block on it.
inline void drainStderr(ToolProcess& tool)
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(tool.err, buffer, sizeof buffer);
        if (got <= 0) {
            return;
        }
        tool.errText.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace run_tool_detail

// Runs the built nmeaclock as a real process in `folder`.
inline ToolProcess startTool(const std::string& folder, const std::vector<std::string>& args,
                             const RunOptions& options = {})
{
    std::string program = run_tool_detail::programFor(options);
    int outPipe[2];
    int errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe2(errPipe, O_NONBLOCK) != 0) {
        std::abort();
    }
    const pid_t child = ::fork();
    if (child == 0) {
        if (options.unprivileged) {
            run_tool_detail::becomeUnprivileged();
        }
        if (::chdir(folder.c_str()) != 0) {
            ::_exit(127);
        }
        if (!options.standardInput.empty()) {
            const int in = ::open(options.standardInput.c_str(), O_RDONLY);
            if (in < 0 || ::dup2(in, STDIN_FILENO) < 0) {
                ::_exit(126);
            }
            ::close(in);
        }
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        run_tool_detail::setLimit(RLIMIT_AS, options.addressSpaceLimit);
        run_tool_detail::setLimit(RLIMIT_DATA, options.dataLimit);
        run_tool_detail::setLimit(RLIMIT_FSIZE, options.fileSizeLimit);
        for (const int signal : options.ignoredSignals) {
            ::signal(signal, SIG_IGN);
        }
        if (options.fileCreationMask >= 0) {
            ::umask(static_cast<mode_t>(options.fileCreationMask));
        }
        for (const std::string& variable : options.environment) {
            ::putenv(const_cast<char*>(variable.c_str()));
        }
        run_tool_detail::redirectStdout(options, args, outPipe[1]);
        ::close(outPipe[1]);
        ::dup2(errPipe[1], STDERR_FILENO);
        ::close(errPipe[1]);
        ::fcntl(STDERR_FILENO, F_SETFL, 0);
        std::vector<char*> argv;
        argv.push_back(program.data());
        std::vector<std::string> copies(args);
        for (std::string& arg : copies) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    const auto now = std::chrono::steady_clock::now();
    ToolProcess tool{child,
                     outPipe[0],
                     errPipe[0],
                     {},
                     std::filesystem::path(program).filename().string(),
                     now + options.deadline,
                     now,
                     options.laterSignal};
    tool.mayWriteErrors = options.mayWriteErrors;
    for (const std::string& arg : args) {
        tool.command.append(" ").append(arg, 0, 80);
    }
    return tool;
}

// Reads until `count` bytes came (0: until the end), or the deadline passed.
inline std::string readOutput(ToolProcess& tool, std::size_t count = 0)
{
    std::string out;
    char buffer[65536];
    while (count == 0 || out.size() < count) {
        pollfd ready[2] = {{tool.out, POLLIN, 0}, {tool.err, POLLIN, 0}};
        const int untilSignal = run_tool_detail::signalIfDue(tool);
        const int left = run_tool_detail::millisecondsLeft(tool);
        const int polled = ::poll(ready, 2, untilSignal >= 0 ? std::min(untilSignal, left) : left);
        if (polled == 0 && untilSignal >= 0 && left > 0) {
            continue;
        }
        if (polled <= 0) {
            break;
        }
        if (ready[1].revents != 0) {
            run_tool_detail::drainStderr(tool);
        }
        if (ready[0].revents == 0) {
            continue;
        }
        const std::size_t want = count == 0 ? sizeof buffer : std::min(sizeof buffer, count - out.size());
        const ssize_t got = ::read(tool.out, buffer, want);
        if (got <= 0) {
            break;
        }
        out.append(buffer, static_cast<std::size_t>(got));
        tool.outputSeen += static_cast<std::size_t>(got);
    }
    return out;
}

// Waits for the tool until the deadline, then kills it. Standard error must
// have stayed empty: the tool writes nothing there.
inline int finishTool(ToolProcess& tool)
{
    ::close(tool.out);
    int status = 0;
    rusage usage{};
    while (::wait4(tool.pid, &status, WNOHANG, &usage) == 0) {
        run_tool_detail::drainStderr(tool);
        (void)run_tool_detail::signalIfDue(tool);
        if (run_tool_detail::millisecondsLeft(tool) == 0) {
            ::kill(tool.pid, SIGKILL);
            ::wait4(tool.pid, &status, 0, &usage);
            ADD_FAILURE() << tool.command << ": still running at its deadline, killed";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    tool.peakMemoryKiB = usage.ru_maxrss;
    run_tool_detail::drainStderr(tool);
    ::close(tool.err);
#ifdef NMEACLOCK_TOOL_EMULATED
    // qemu-user reports a foreign process that ends by a signal whose default
    // dumps core (QUIT, XCPU): its line, not the tool's.
    const std::string::size_type emulatorNote = tool.errText.find("qemu: uncaught target signal ");
    if (emulatorNote != std::string::npos) {
        const std::string::size_type lineEnd = tool.errText.find('\n', emulatorNote);
        tool.errText.erase(emulatorNote, lineEnd == std::string::npos ? std::string::npos : lineEnd + 1 - emulatorNote);
    }
#endif
    if (!tool.mayWriteErrors) {
        EXPECT_EQ(tool.errText, "") << tool.command << ": wrote to standard error";
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline RunResult runTool(const std::string& folder, const std::vector<std::string>& args,
                         const RunOptions& options = {})
{
    ToolProcess tool = startTool(folder, args, options);
    RunResult result;
    std::this_thread::sleep_for(options.readerDelay);
    if (options.stdoutMode == StdoutMode::ReaderQuits) {
        while (result.out.find('\n') == std::string::npos) {
            const std::string more = readOutput(tool, 1);
            if (more.empty()) {
                break;
            }
            result.out += more;
        }
    } else {
        result.out = readOutput(tool);
    }
    result.status = finishTool(tool);
    result.err = tool.errText;
    result.peakMemoryKiB = tool.peakMemoryKiB;
    return result;
}

// A first run that holds the table run.zdapc while it converts run.log, a
// FIFO the test feeds through `sender`: the line "1,$GPZDA,000001" is in
// the table and echoed, and the run waits for more. run.txt, a second log
// for the same table, holds "9,$GPZDA,000009". For tests of a second run
// beside the first; call through ASSERT_NO_FATAL_FAILURE.
inline void startRunHoldingItsTable(const std::string& folder, ToolProcess& first, int& sender)
{
    const std::string log = folder + "/run.log";
    ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
    writeFile(folder + "/run.txt", "9,$GPZDA,000009\n");
    first = startTool(folder, {"run.log"});
    sender = ::open(log.c_str(), O_WRONLY);
    ASSERT_GE(sender, 0);
    const std::string line = "1,$GPZDA,000001\n";
    ASSERT_EQ(::write(sender, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    ASSERT_EQ(readOutput(first, 26), "       1.000        1.000\n");
}

// A run under an address-space limit, which may be too little for the
// program to be loaded at all (`loaded` false).
struct LimitedRun {
    bool loaded = false;
    int status = 0; // as waitpid gives it
    std::string out;
    std::string err;
};

inline LimitedRun runUnderAddressSpaceLimit(const std::string& folder, const std::vector<std::string>& args,
                                            rlim_t limit)
{
    ToolProcess tool = startTool(folder, args, {.addressSpaceLimit = limit});
    LimitedRun run;
    run.out = readOutput(tool);
    ::close(tool.out);
    ::waitpid(tool.pid, &run.status, 0);
    run_tool_detail::drainStderr(tool);
    ::close(tool.err);
    run.err = tool.errText;
    // A start without the memory to run the tool ends with status 127,
    // which the tool never uses: the dynamic loader's ("error while loading
    // shared libraries", or a bare "out of memory" while it relocates), or
    // this harness's own after a failed exec.
    const bool loaderFailed = WIFEXITED(run.status) && WEXITSTATUS(run.status) == 127 && run.out.empty();
    run.loaded = !loaderFailed && run.err.find("error while loading shared libraries") == std::string::npos &&
                 run.err.find("initial thread") == std::string::npos;
    return run;
}

// A pseudo-terminal that passes bytes as they are: no echo of input, no
// carriage returns added to output, lines handed out one by one, and ^D at
// the start of a line ends the input. The tool opens `name`; the test
// writes and reads `controller`.
struct Terminal {
    int controller = -1;
    int device = -1; // held open, so that the terminal stays up between runs
    std::string name;
};

inline Terminal openTerminal()
{
    Terminal terminal;
    terminal.controller = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal.controller < 0 || ::grantpt(terminal.controller) != 0 || ::unlockpt(terminal.controller) != 0) {
        std::abort();
    }
    terminal.name = ::ptsname(terminal.controller);
    terminal.device = ::open(terminal.name.c_str(), O_RDWR | O_NOCTTY);
    termios settings{};
    if (terminal.device < 0 || ::tcgetattr(terminal.device, &settings) != 0) {
        std::abort();
    }
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    ::tcsetattr(terminal.device, TCSANOW, &settings);
    return terminal;
}

// Signal numbers as a shim setting lists them: "15,2".
inline std::string signalList(const std::vector<int>& signals)
{
    std::string list;
    for (const int signal : signals) {
        list.append(list.empty() ? "" : ",").append(std::to_string(signal));
    }
    return list;
}

// Options that preload the fault shim (fault_shim.cpp) with `settings`.
inline RunOptions withShim(std::vector<std::string> settings)
{
    settings.push_back("LD_PRELOAD=" NMEACLOCK_FAULT_SHIM);
    // The sanitizers' runtime wants to be loaded first; the shim only wraps
    // a few calls.
    settings.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    return {.environment = settings};
}
