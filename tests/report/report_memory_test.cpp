// nmeaclock-report within the memory its man page promises (under HOW THE
// FIGURES ARE MADE in nmeaclock-report(1)): under RLIMIT_DATA at the rule's figure for the
// log's lines and epochs it gives the same report as without a limit, for
// many lines an epoch and for one; and a log longer than the memory allows
// ends with a message and status 1.
#include "../temp_dir.h"
#include "run_program.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const std::string kReport = NMEACLOCK_REPORT_BINARY;

// The rule: the larger of kLineBytes a line with a valid time (while the
// figures of each type are made) and kFitLineBytes a line plus
// kFitEpochBytes an epoch (while the line is fitted), plus kEpochBytes an
// epoch and kConstantBytes.
constexpr double kLineBytes = 20;
constexpr double kFitLineBytes = 12;
constexpr double kFitEpochBytes = 40;
constexpr double kEpochBytes = 2;
constexpr double kConstantBytes = 3 << 20;

rlim_t ruleBytes(double lines, double epochs)
{
    return static_cast<rlim_t>(std::max(kLineBytes * lines, kFitLineBytes * lines + kFitEpochBytes * epochs) +
                               kEpochBytes * epochs + kConstantBytes);
}

TEST(ReportMemory, TheRuleHoldsAndTooLittleEndsWithAMessage)
{
#if defined(NMEACLOCK_TEST_ASAN) || defined(NMEACLOCK_TOOL_EMULATED)
    GTEST_SKIP() << "the sanitizer's or emulator's own memory dwarfs the report's";
#endif
    TempDir dir;
    // Ten lines an epoch; one; two timed among five.
    const std::vector<std::vector<std::string>> shapes = {{"--hz", "10", "--sentences", "1", "40000"},
                                                          {"--sentences", "1", "200000"},
                                                          {"--sentences", "5", "60000"}};
    for (const std::vector<std::string>& shape : shapes) {
        const std::string log = dir.file("shape.log");
        std::vector<std::string> generate{NMEACLOCK_TRUTH_GENERATOR};
        generate.insert(generate.end(), shape.begin(), shape.end());
        generate.push_back(log);
        ASSERT_EQ(runProgram(generate).status, 0);
        const std::string what = shape.back() + " s, " + shape[shape.size() - 2];
        const ProgramResult free = runProgram({kReport, "--json", log});
        ASSERT_EQ(free.status, 0) << free.err;
        const nlohmann::json report = nlohmann::json::parse(free.out);
        const rlim_t rule = ruleBytes(report["timed_lines"].get<double>(), report["epochs"].get<double>());
        const ProgramResult limited = runProgram({kReport, "--json", log}, "/dev/null", rule);
        EXPECT_EQ(limited.status, 0) << what << ": " << limited.err;
        EXPECT_EQ(limited.out, free.out) << what;
        // A third of it is too little: a message, status 1 and no report.
        const ProgramResult starved = runProgram({kReport, "--json", log}, "/dev/null", rule / 3);
        EXPECT_EQ(starved.status, 1) << what;
        EXPECT_EQ(starved.out, "") << what;
        EXPECT_EQ(starved.err, "nmeaclock-report: out of memory reading " + log + "\n") << what;
    }
}

} // namespace
