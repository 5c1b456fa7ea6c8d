#pragma once

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Runs the built nmeaclock as a real process in `folder`.
enum class StdoutMode {
    MemoryLimited, // captured, with the address space limited to 256 MiB
    AppendToLog,   // appended to the file named by the first argument, like `>> LOG`
    IntoTable,     // written to the file named by the second argument, like `> TABLE`
    Captured,      // read to the end
    Closed,        // the tool starts with standard output closed
    ReaderQuits,   // the reader takes one line and goes away, like `head -1`
};

struct ToolProcess {
    pid_t pid = -1;
    int out = -1; // the read end of the tool's standard output
};

struct RunResult {
    std::string out;
    int status = -1; // exit status, or 128 + signal
};

inline ToolProcess startTool(const std::string& folder, const std::vector<std::string>& args,
                             StdoutMode mode = StdoutMode::Captured)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        std::abort();
    }
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(folder.c_str()) != 0) {
            ::_exit(127);
        }
        ::close(pipeFds[0]);
        if (mode == StdoutMode::MemoryLimited) {
            const rlimit limit{256UL << 20, 256UL << 20};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        if (mode == StdoutMode::Closed) {
            ::close(STDOUT_FILENO);
        } else if (mode == StdoutMode::AppendToLog || mode == StdoutMode::IntoTable) {
            const int target = mode == StdoutMode::AppendToLog
                                   ? ::open(args.at(0).c_str(), O_WRONLY | O_APPEND)
                                   : ::open(args.at(1).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(target, STDOUT_FILENO);
            ::close(target);
        } else {
            ::dup2(pipeFds[1], STDOUT_FILENO);
        }
        ::close(pipeFds[1]);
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
    ::close(pipeFds[1]);
    return {child, pipeFds[0]};
}

// Reads until `count` bytes came (0: until the end), or 10 s passed.
inline std::string readOutput(const ToolProcess& tool, std::size_t count = 0)
{
    std::string out;
    char buffer[65536];
    while (count == 0 || out.size() < count) {
        pollfd ready{tool.out, POLLIN, 0};
        if (::poll(&ready, 1, 10000) <= 0) {
            break;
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

inline int finishTool(ToolProcess& tool)
{
    ::close(tool.out);
    int status = 0;
    ::waitpid(tool.pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline RunResult runTool(const std::string& folder, const std::vector<std::string>& args,
                         StdoutMode mode = StdoutMode::Captured)
{
    ToolProcess tool = startTool(folder, args, mode);
    RunResult result;
    if (mode == StdoutMode::ReaderQuits) {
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
