#pragma once

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Runs the built nmeatime as a real process in `folder`.
enum class StdoutMode {
    Captured,      // read to the end
    Closed,        // the tool starts with standard output closed
    ReaderQuits,   // the reader takes one line and goes away, like `head -1`
};

struct RunResult {
    std::string out;
    int status = -1; // exit status, or 128 + signal
};

inline RunResult runTool(const std::string& folder, const std::vector<std::string>& args,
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
        if (mode == StdoutMode::Closed) {
            ::close(STDOUT_FILENO);
        } else {
            ::dup2(pipeFds[1], STDOUT_FILENO);
        }
        ::close(pipeFds[1]);
        std::vector<char*> argv;
        std::string program = NMEATIME_BINARY;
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
    RunResult result;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        result.out.append(buffer, static_cast<std::size_t>(got));
        if (mode == StdoutMode::ReaderQuits && result.out.find('\n') != std::string::npos) {
            break;
        }
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}
