#pragma once

#include "../run_tool.h"

#include <filesystem>
#include <string>
#include <vector>

// Runs a built program (args[0]) through run_tool.h, with its deadline:
// standard input from `input`, both output streams and the exit status
// (128 + signal) collected.
struct ProgramResult {
    std::string out;
    std::string err;
    int status = -1;
};

// `dataLimit`: RLIMIT_DATA for the program, in bytes.
inline ProgramResult runProgram(const std::vector<std::string>& args, const std::string& input = "/dev/null",
                                rlim_t dataLimit = RLIM_INFINITY)
{
    RunOptions options;
    options.dataLimit = dataLimit;
    options.program = args.at(0);
    options.mayWriteErrors = true;
    options.standardInput = input;
    const RunResult run = runTool(std::filesystem::current_path().string(),
                                  std::vector<std::string>(args.begin() + 1, args.end()), options);
    return ProgramResult{run.out, run.err, run.status};
}
