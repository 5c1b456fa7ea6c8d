// nmeaclock-report against what a hostile or unlucky user gives it: an
// output that cannot be written, a picture's file name that would be a
// gnuplot command, and clocks that step by little, slew, or jitter in
// bursts.
#include "../temp_dir.h"
#include "run_program.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

using Json = nlohmann::json;
const std::string kReport = NMEACLOCK_REPORT_BINARY;

// The program with its standard output sent to `path` (e.g. /dev/full).
ProgramResult runTo(const std::string& path, const std::vector<std::string>& args)
{
    std::vector<std::string> shell{"/bin/sh", "-c", "exec \"$0\" \"$@\" >" + path};
    shell.insert(shell.end(), args.begin(), args.end());
    return runProgram(shell);
}

TEST(ReportHostile, EveryOutputToAFullDeviceFails)
{
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    TempDir dir;
    const std::string log = dir.file("a.log");
    std::ofstream(log) << "1.0,$GPZDA,120000.00\n";
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{kReport, "--help"},
                                                                                      {kReport, "--version"},
                                                                                      {kReport, log},
                                                                                      {kReport, "--json", log},
                                                                                      {kReport, "--figures", log}}) {
        const ProgramResult run = runTo("/dev/full", args);
        EXPECT_EQ(run.status, 1) << args[1];
        EXPECT_NE(run.err.find("nmeaclock-report: "), std::string::npos) << args[1];
    }
}

TEST(ReportHostile, APictureNameRunsNoCommand)
{
    if (std::system("command -v gnuplot >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "gnuplot is not installed";
    }
    TempDir dir;
    const std::string log = dir.file("truth.log");
    ASSERT_EQ(runProgram({NMEACLOCK_TRUTH_GENERATOR, "300", log}).status, 0);
    const std::string pwned = dir.file("pwned");
    // A line break ends gnuplot's line inside any quotes.
    for (const std::string& name : {dir.file("a.png\nprint system('touch " + pwned + "')\n#"),
                                    dir.file("b.png\"\nprint system(\"touch " + pwned + "\")\n#"),
                                    dir.file("c.png\\\nprint system('touch " + pwned + "')\n")}) {
        (void)runProgram({kReport, "--plot", name, log});
        EXPECT_FALSE(std::filesystem::exists(pwned)) << name;
        std::filesystem::remove(pwned);
    }
}

// One sentence type, 20 ms late with Gaussian jitter, a PC clock without
// drift; `extraMs` says how far the PC clock is off at second i.
template <typename Extra>
std::string clockLog(const std::string& path, int seconds, double jitterMs, unsigned seed, Extra extraMs,
                     double lateShare = 0.0, double lateMs = 0.0)
{
    std::mt19937_64 random(seed);
    std::normal_distribution<double> gauss(0.0, jitterMs);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::FILE* file = std::fopen(path.c_str(), "w");
    const long start = 1797377400; // 2026-12-15 23:30:00 UTC
    for (int i = 0; i < seconds; ++i) {
        const long utc = start + i;
        const long ofDay = utc % 86400;
        const double lateBy = uniform(random) < lateShare ? lateMs : 0.0;
        const double pc = static_cast<double>(utc) + (20.0 + gauss(random) + lateBy + extraMs(i)) / 1000.0;
        std::fprintf(file, "%.6f,$GPZDA,%02ld%02ld%02ld.00,15,12,2026,00,00*00\n", pc, ofDay / 3600, ofDay / 60 % 60,
                     ofDay % 60);
    }
    std::fclose(file);
    return path;
}

Json reportOf(const std::string& log)
{
    const ProgramResult run = runProgram({kReport, "--json", log});
    EXPECT_EQ(run.status, 0) << run.err;
    return Json::parse(run.out);
}

// A lasting change some five times the spread is a step, found once, where
// it is; missing it would bend the drift by several ppm.
TEST(ReportHostile, SmallStepsAreFoundWhereTheyAre)
{
    TempDir dir;
    struct Case {
        double jitterMs;
        double stepMs;
    };
    for (const Case c : {Case{2.0, 16.0}, Case{2.0, 20.0}, Case{2.0, 24.0}, Case{0.5, 5.0}, Case{0.5, 6.0},
                         Case{1.0, 1000.0}, Case{1.0, -1000.0}}) {
        for (const unsigned seed : {1U, 2U, 3U}) {
            const std::string log = clockLog(dir.file("step.log"), 3600, c.jitterMs, seed,
                                             [&](int i) { return i >= 1800 ? c.stepMs : 0.0; });
            const Json r = reportOf(log);
            const std::string what = std::to_string(c.stepMs) + " ms on " + std::to_string(c.jitterMs) + ", seed " +
                                     std::to_string(seed);
            EXPECT_NEAR(r["clock"]["drift_ppm"].get<double>(), 0.0, 0.3) << what;
            ASSERT_EQ(r["steps"].size(), 1U) << what << "\n" << r["steps"].dump();
            EXPECT_NEAR(r["steps"][0]["pc"].get<double>(), 1797377400.0 + 1800.0, 2.0) << what;
            EXPECT_NEAR(r["steps"][0]["size_ms"].get<double>(), c.stepMs, 1.0) << what;
            EXPECT_EQ(r["steps"][0]["whole_seconds"].get<bool>(), std::fabs(c.stepMs) == 1000.0) << what;
        }
    }
}

// Gradual changes and bursts of late lines are no steps: ntpd slews at
// 500 ppm, a busy PC stamps a few lines in a row late.
TEST(ReportHostile, SlewsAndBurstsOfLateLinesAreNoSteps)
{
    TempDir dir;
    const auto slew = [](double fromS, double lengthS, double sizeMs) {
        return [=](int i) { return i < fromS ? 0.0 : i >= fromS + lengthS ? sizeMs : sizeMs * (i - fromS) / lengthS; };
    };
    const auto none = [](int) { return 0.0; };
    for (const unsigned seed : {1U, 2U, 3U}) {
        const std::string seedText = ", seed " + std::to_string(seed);
        Json r = reportOf(clockLog(dir.file("slew1.log"), 3600, 0.3, seed, slew(1000, 256, 128)));
        EXPECT_EQ(r["steps"].size(), 0U) << "128 ms in 256 s" << seedText << "\n" << r["steps"].dump();
        r = reportOf(clockLog(dir.file("slew2.log"), 3600, 0.3, seed, slew(1000, 100, -50)));
        EXPECT_EQ(r["steps"].size(), 0U) << "-50 ms in 100 s" << seedText << "\n" << r["steps"].dump();
        r = reportOf(clockLog(dir.file("late1.log"), 3600, 0.5, seed, none, 0.1, 20.0));
        EXPECT_EQ(r["steps"].size(), 0U) << "10% 20 ms late" << seedText << "\n" << r["steps"].dump();
        r = reportOf(clockLog(dir.file("late2.log"), 3600, 0.5, seed, none, 0.2, 20.0));
        EXPECT_EQ(r["steps"].size(), 0U) << "20% 20 ms late" << seedText << "\n" << r["steps"].dump();
        r = reportOf(clockLog(dir.file("late3.log"), 3600, 0.5, seed, none, 0.3, 20.0));
        EXPECT_EQ(r["steps"].size(), 0U) << "30% 20 ms late" << seedText << "\n" << r["steps"].dump();
        r = reportOf(clockLog(dir.file("late4.log"), 3600, 2.0, seed, none, 0.15, 40.0));
        EXPECT_EQ(r["steps"].size(), 0U) << "15% 40 ms late" << seedText << "\n" << r["steps"].dump();
    }
}

} // namespace

namespace {

// Two steps a few epochs apart are two steps, each where it is.
TEST(ReportHostile, StepsCloseTogetherStayApart)
{
    TempDir dir;
    for (const int apart : {17, 25, 40}) {
        const std::string log = clockLog(dir.file("two.log"), 3600, 2.0, 7, [&](int i) {
            return (i >= 1000 ? 180.0 : 0.0) + (i >= 1000 + apart ? -1000.0 : 0.0);
        });
        const Json r = reportOf(log);
        ASSERT_EQ(r["steps"].size(), 2U) << apart << "\n" << r["steps"].dump();
        EXPECT_NEAR(r["steps"][0]["pc"].get<double>(), 1797377400.0 + 1000.0, 2.0) << apart;
        EXPECT_NEAR(r["steps"][0]["size_ms"].get<double>(), 180.0, 1.0) << apart;
        EXPECT_NEAR(r["steps"][1]["pc"].get<double>(), 1797377400.0 + 1000.0 + apart, 2.0) << apart;
        EXPECT_NEAR(r["steps"][1]["size_ms"].get<double>(), -1000.0, 1.0) << apart;
    }
}

} // namespace

namespace {

// A PC clock running backwards over a half hour logged twice: whatever the
// figures, every step reported is one far above nothing.
TEST(ReportHostile, NoStepOfNothing)
{
    TempDir dir;
    const std::string log = dir.file("backwards.log");
    std::FILE* file = std::fopen(log.c_str(), "w");
    for (int i = 0; i < 3600; ++i) {
        std::fprintf(file, "%.6f,$GPZDA,23%02d%02d.00,A\n", 1797377400.05 - i * 0.5, 30 + i / 60 % 30, i % 60);
    }
    std::fclose(file);
    const Json r = reportOf(log);
    for (const Json& step : r["steps"]) {
        EXPECT_GT(std::fabs(step["size_ms"].get<double>()), 4.0) << r["steps"].dump();
    }
}

} // namespace

namespace {

// U+009B is a terminal's CSI in UTF-8: a tag holding it would drive the
// terminal the text report is read on. C1 controls are escaped like bytes
// that are no UTF-8, in the text and in the JSON alike.
TEST(ReportHostile, NoTerminalControlFromATag)
{
    TempDir dir;
    const std::string log = dir.file("csi.log");
    std::ofstream(log, std::ios::binary) << "1.0,$G\xc2\x9b"
                                            "2J,120000.00\n2.0,$G\xc2\x85x,120001.00\n";
    const ProgramResult text = runProgram({kReport, log});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out.find("\xc2\x9b"), std::string::npos);
    EXPECT_EQ(text.out.find("\xc2\x85"), std::string::npos);
    EXPECT_NE(text.out.find("$G\\xC2\\x9B2J"), std::string::npos) << text.out;
    const ProgramResult json = runProgram({kReport, "--json", log});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out.find("\xc2\x9b"), std::string::npos);
    EXPECT_EQ(Json::parse(json.out)["sentences"][0]["tag"].get<std::string>(), "$G\\xC2\\x9B2J");
}

} // namespace
