// A receiver that reports every 2 s (or 5 s) misses no epoch in between:
// gaps are runs of epochs missing at the log's own cadence, and the Allan
// deviation starts from it; the drift's standard error, the --figures line
// and long tags in the text table. Logs generated here,
// with a fixed seed.
#include "../temp_dir.h"
#include "run_program.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <random>
#include <string>

namespace {

using Json = nlohmann::json;
const std::string kReport = NMEACLOCK_REPORT_BINARY;

// `epochs` bursts of $GPRMC and $GPGGA every `cadence` s from 10:00:00 UTC,
// 80 ms late with 2 ms of jitter; the `missing` epochs after `gapAfter` are
// not logged.
std::string cadenceLog(int cadence, int epochs, int gapAfter, int missing)
{
    std::mt19937 random(7);
    std::normal_distribution<double> jitter(0.0, 2.0);
    const double midnight = 1797292800.0;
    std::string log;
    char line[128];
    for (int i = 0, written = 0; written < epochs; ++i) {
        if (i > gapAfter && i <= gapAfter + missing) {
            continue;
        }
        const long utc = 36000L + static_cast<long>(i) * cadence;
        const double pc = midnight + static_cast<double>(utc) + (80.0 + jitter(random)) / 1000.0;
        const long h = utc / 3600;
        const long m = utc / 60 % 60;
        const long s = utc % 60;
        (void)std::snprintf(line, sizeof line, "%.3f,$GPRMC,%02ld%02ld%02ld.00,A\n%.3f,$GPGGA,%02ld%02ld%02ld.00,1\n",
                            pc, h, m, s, pc + 0.12, h, m, s);
        log += line;
        ++written;
    }
    return log;
}

struct CadenceCase {
    const char* name;
    int cadence;
    int epochs;
    int gapAfter; // -1: no gap
    int missing;
};

TEST(ReportCadence, GapsAreEpochsMissingAtTheLogsOwnCadence)
{
    const CadenceCase cases[] = {
        {"every 2 s", 2, 1800, -1, 0},
        {"every 2 s, 15 missing", 2, 1800, 700, 15},
        {"every 5 s, 4 missing", 5, 900, 300, 4},
        {"every 1 s, 3 missing", 1, 3600, 1000, 3},
    };
    TempDir dir;
    for (const CadenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.path.string() + "/cadence.log";
        std::ofstream(path, std::ios::binary) << cadenceLog(c.cadence, c.epochs, c.gapAfter, c.missing);
        const ProgramResult run = runProgram({kReport, "--json", path});
        ASSERT_EQ(run.status, 0) << run.err;
        const Json r = Json::parse(run.out);
        EXPECT_EQ(r["epoch_interval_s"].get<int>(), c.cadence);
        EXPECT_EQ(r["epochs"].get<int>(), c.epochs);
        const Json& gaps = r["gaps"];
        if (c.gapAfter < 0) {
            EXPECT_TRUE(gaps.empty()) << gaps.dump();
        } else {
            ASSERT_EQ(gaps.size(), 1U) << gaps.dump();
            EXPECT_EQ(gaps[0]["epochs"].get<int>(), c.missing);
            // The first missing epoch, 80 ms late.
            const double due = 1797292800.0 + 36000.0 + (c.gapAfter + 1) * c.cadence + 0.08;
            EXPECT_NEAR(gaps[0]["pc"].get<double>(), due, 0.05);
        }
        EXPECT_TRUE(r["steps"].empty()) << r["steps"].dump();
        // ADEV from the cadence on; its first terms are those of three
        // epochs in a row, none across the gap (an epoch set aside takes
        // three with it).
        const Json& adev = r["adev"];
        ASSERT_FALSE(adev.empty());
        EXPECT_EQ(adev[0]["tau_s"].get<int>(), c.cadence);
        const int runs = c.gapAfter < 0 ? 1 : 2;
        EXPECT_LE(adev[0]["n"].get<int>(), c.epochs - 2 * runs);
        EXPECT_GE(adev[0]["n"].get<int>(), c.epochs - 2 * runs - 3 * r["clock"]["set_aside"].get<int>());
        EXPECT_EQ(adev[1]["tau_s"].get<int>(), 2 * c.cadence);

        const ProgramResult text = runProgram({kReport, path});
        ASSERT_EQ(text.status, 0) << text.err;
        EXPECT_NE(text.out.find("(every " + std::to_string(c.cadence) + " s)"), std::string::npos) << text.out;
        EXPECT_EQ(text.out.find("missing") != std::string::npos, c.gapAfter >= 0) << text.out;
    }
}

} // namespace

namespace {

// --figures: the clock line of the JSON report as name=value words, the
// words the plot script reads.
TEST(ReportFigures, TheFiguresAreTheJsonClock)
{
    TempDir dir;
    const std::string path = dir.path.string() + "/cadence.log";
    std::ofstream(path, std::ios::binary) << cadenceLog(1, 600, 200, 5);
    const ProgramResult json = runProgram({kReport, "--json", path});
    const ProgramResult figures = runProgram({kReport, "--figures", path});
    ASSERT_EQ(json.status, 0) << json.err;
    ASSERT_EQ(figures.status, 0) << figures.err;
    ASSERT_EQ(std::count(figures.out.begin(), figures.out.end(), '\n'), 1) << figures.out;
    const Json r = Json::parse(json.out);
    std::map<std::string, std::string> words;
    std::istringstream in(figures.out);
    for (std::string word; in >> word;) {
        const std::size_t equals = word.find('=');
        ASSERT_NE(equals, std::string::npos) << word;
        ASSERT_EQ(word.find_first_of("eE", equals), std::string::npos) << "no exponent: " << word;
        words[word.substr(0, equals)] = word.substr(equals + 1);
    }
    EXPECT_EQ(figures.out.rfind("drift_ppm=", 0), 0U) << figures.out;
    EXPECT_NEAR(std::stod(words["drift_ppm"]), r["clock"]["drift_ppm"].get<double>(), 0.0005);
    EXPECT_NEAR(std::stod(words["offset_ms"]), r["clock"]["offset_ms"].get<double>(), 0.0005);
    EXPECT_NEAR(std::stod(words["spread_ms"]), r["clock"]["spread_ms"].get<double>(), 0.0005);
    EXPECT_EQ(std::stol(words["rows"]), r["clock"]["rows"].get<long>());
    EXPECT_EQ(std::stol(words["set_aside"]), r["clock"]["set_aside"].get<long>());
    EXPECT_EQ(std::stol(words["lines"]), r["lines"].get<long>());
    EXPECT_NEAR(std::stod(words["origin_pc"]), r["clock"]["origin_pc"].get<double>(), 1e-6);
    EXPECT_EQ(words["segments"], "1");
    EXPECT_NEAR(std::stod(words["intercept_ms_1"]), r["clock"]["offset_ms"].get<double>(), 0.001);

    // Nothing to fit: "none", and the counts.
    const std::string gsv = dir.path.string() + "/gsv.log";
    std::ofstream(gsv, std::ios::binary) << "1.0,$GPGSV,3,1,11\n2.0,$GPGSV,3,2,11\n";
    const ProgramResult none = runProgram({kReport, "--figures", gsv});
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.out, "drift_ppm=none offset_ms=none spread_ms=none rows=0 set_aside=0 lines=2\n");

    const ProgramResult both = runProgram({kReport, "--json", "--figures", path});
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.out, "");
    EXPECT_NE(both.err.find("one at a time"), std::string::npos) << both.err;
}

} // namespace

namespace {

// Half a minute cannot tell a drift of 1 ppm from 2 ms of jitter: the
// report says so instead of calling the PC clock unsynchronised; an hour
// can.
TEST(ReportDrift, AShortLogCannotTellTheDrift)
{
    TempDir dir;
    const std::string path = dir.path.string() + "/short.log";
    for (const int epochs : {30, 3600}) {
        SCOPED_TRACE(epochs);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << cadenceLog(1, epochs, -1, 0);
        const ProgramResult run = runProgram({kReport, "--json", path});
        ASSERT_EQ(run.status, 0) << run.err;
        const Json r = Json::parse(run.out);
        const double uncertainty = r["clock"]["drift_uncertainty_ppm"].get<double>();
        EXPECT_FALSE(r["refclock"]["unsynchronised"].get<bool>());
        EXPECT_EQ(r["refclock"]["drift_unknown"].get<bool>(), epochs == 30) << uncertainty;
        EXPECT_LE(std::fabs(r["clock"]["drift_ppm"].get<double>()), 3 * uncertainty);
        const ProgramResult text = runProgram({kReport, path});
        EXPECT_EQ(text.out.find("too short to tell") != std::string::npos, epochs == 30) << text.out;
    }
}

} // namespace

namespace {

// A long tag (a binary line's) is cut in the text table, never inside a
// UTF-8 character or a \xHH escape; the JSON has it whole.
TEST(ReportText, LongTagsAreCutCleanly)
{
    TempDir dir;
    const std::string path = dir.path.string() + "/tags.log";
    const std::string utf8 = "$\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84,1";
    const std::string bytes = "$AB\x01\x02\x03\x04\x05\x06\x07\x08,1";
    std::ofstream(path, std::ios::binary) << "1.0," << utf8 << "\n2.0," << bytes << "\n";
    const ProgramResult text = runProgram({kReport, path});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("$\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84..."), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("$AB\\x01\\x02...  "), std::string::npos) << text.out;
    const ProgramResult json = runProgram({kReport, "--json", path});
    const Json r = Json::parse(json.out);
    EXPECT_EQ(r["sentences"][0]["tag"].get<std::string>(), utf8.substr(0, utf8.find(',')));
}

} // namespace
