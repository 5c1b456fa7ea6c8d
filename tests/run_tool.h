#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Where the built nmeaclock's standard output goes.
enum class StdoutMode {
    Captured,    // read to the end
    AppendToLog, // appended to the file named by the first argument, like `>> LOG`
    IntoTable,   // written to the file named by the second argument, like `> TABLE`
    Closed,      // the tool starts with standard output closed
    ReaderQuits, // the reader takes one line and goes away, like `head -1`
};

struct RunOptions {
    StdoutMode stdoutMode = StdoutMode::Captured;
    rlim_t addressSpaceLimit = RLIM_INFINITY;
    bool unprivileged = false; // as root, run as the user nobody, so that permissions apply
    // Past it the tool is killed and the test fails: a hang must not wait for ctest's timeout.
    std::chrono::milliseconds deadline{60000};
};

struct ToolProcess {
    pid_t pid = -1;
    int out = -1; // the read end of the tool's standard output
    int err = -1; // the read end of its standard error
    std::string errText;
    std::string command; // names the run in failure messages
    std::chrono::steady_clock::time_point deadline;
};

struct RunResult {
    std::string out;
    int status = -1; // exit status, or 128 + signal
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

inline void redirectStdout(const RunOptions& options, const std::vector<std::string>& args, int pipeEnd)
{
    if (options.stdoutMode == StdoutMode::Closed) {
        ::close(STDOUT_FILENO);
    } else if (options.stdoutMode == StdoutMode::AppendToLog || options.stdoutMode == StdoutMode::IntoTable) {
        const int target = options.stdoutMode == StdoutMode::AppendToLog
                               ? ::open(args.at(0).c_str(), O_WRONLY | O_APPEND)
                               : ::open(args.at(1).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(target, STDOUT_FILENO);
        ::close(target);
    } else {
        ::dup2(pipeEnd, STDOUT_FILENO);
    }
}

inline int millisecondsLeft(const ToolProcess& tool)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(tool.deadline -
                                                                            std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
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
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        const rlimit limit{options.addressSpaceLimit, options.addressSpaceLimit};
        ::setrlimit(RLIMIT_AS, &limit);
        run_tool_detail::redirectStdout(options, args, outPipe[1]);
        ::close(outPipe[1]);
        ::dup2(errPipe[1], STDERR_FILENO);
        ::close(errPipe[1]);
        ::fcntl(STDERR_FILENO, F_SETFL, 0);
        std::vector<char*> argv;
        std::string program = NMEACLOCK_BINARY;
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
    ToolProcess tool{child, outPipe[0], errPipe[0], {}, "nmeaclock", std::chrono::steady_clock::now() + options.deadline};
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
        if (::poll(ready, 2, run_tool_detail::millisecondsLeft(tool)) <= 0) {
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
    }
    return out;
}

// Waits for the tool until the deadline, then kills it. Standard error must
// have stayed empty: the tool writes nothing there.
inline int finishTool(ToolProcess& tool)
{
    ::close(tool.out);
    int status = 0;
    while (::waitpid(tool.pid, &status, WNOHANG) == 0) {
        run_tool_detail::drainStderr(tool);
        if (run_tool_detail::millisecondsLeft(tool) == 0) {
            ::kill(tool.pid, SIGKILL);
            ::waitpid(tool.pid, &status, 0);
            ADD_FAILURE() << tool.command << ": still running at its deadline, killed";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    run_tool_detail::drainStderr(tool);
    ::close(tool.err);
    EXPECT_EQ(tool.errText, "") << tool.command << ": wrote to standard error";
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline RunResult runTool(const std::string& folder, const std::vector<std::string>& args,
                         const RunOptions& options = {})
{
    ToolProcess tool = startTool(folder, args, options);
    RunResult result;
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
    return result;
}
