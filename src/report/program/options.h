#pragma once

#include <string>

// What the command line asks for.
struct Options {
    bool json = false;
    bool figures = false;
    std::string plot; // the picture's file, empty for none
    std::string log;  // "-": standard input
};

struct CommandLine {
    enum class Action { report, help, version, usageError };
    Action action = Action::report;
    Options options;
    std::string why; // for a usage error: what is wrong, in one line
};

CommandLine readCommandLine(int argc, const char* const argv[]);

// The texts of --help and --version, each ending in a line break.
std::string helpText();
std::string versionText();
