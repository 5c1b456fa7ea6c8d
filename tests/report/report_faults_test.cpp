// Faults the report once had, each shown by a test that failed before its
// fix: the reason a read failed, rows of a table that hold no time, the
// clock figures as the man page defines them.
#include "../run_tool.h"
#include "../temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

RunOptions reportRun(std::vector<std::string> environment = {})
{
    RunOptions options;
    options.program = NMEACLOCK_REPORT_BINARY;
    options.mayWriteErrors = true;
    options.environment = std::move(environment);
    return options;
}

RunResult runReport(const TempDir& dir, const std::vector<std::string>& args, const RunOptions& options = reportRun())
{
    return runTool(dir.path.string(), args, options);
}

// The reason is the failed read's own, not whatever errno is left when the
// report tells it.
TEST(ReportFaults, AFailedReadGivesItsOwnReason)
{
    TempDir dir;
    std::string log;
    for (int i = 0; i < 100; ++i) {
        log += std::to_string(1000 + i) + ".020,$GPZDA,12" + (i < 10 ? "000" : "00") + std::to_string(i) +
               ".00,15,12,2026\n";
    }
    writeFile(dir.file("t.unreadable.log"), log);
    const RunResult run = runReport(dir, {"t.unreadable.log"},
                                    reportRun({"NMEACLOCK_SHIM_READ_FAILS=1", "LD_PRELOAD=" NMEACLOCK_FAULT_SHIM,
                                               "ASAN_OPTIONS=verify_asan_link_order=0"}));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string("nmeaclock-report: cannot read t.unreadable.log: ") + std::strerror(EIO) + "\n");
}

} // namespace

namespace {

// The words of --figures, name to value.
std::map<std::string, std::string> figures(const TempDir& dir, const std::string& input)
{
    const RunResult run = runReport(dir, {"--figures", input});
    EXPECT_EQ(run.status, 0) << run.err;
    std::map<std::string, std::string> words;
    std::istringstream in(run.out);
    std::string word;
    while (in >> word) {
        const std::size_t equals = word.find('=');
        words[word.substr(0, equals)] = word.substr(equals + 1);
    }
    return words;
}

// A table of a PC clock 13.5 ppm fast and 50 ms late, with Gaussian jitter
// of 2 ms, one row a second from 10:00 UTC.
std::vector<std::string> driftingRows(int count)
{
    std::mt19937_64 random(19);
    std::normal_distribution<double> jitter(0.0, 0.002);
    std::vector<std::string> rows;
    const double start = 1765792800.0; // 2025-12-15 10:00:00 UTC
    for (int k = 0; k < count; ++k) {
        const double pc = start + k + 0.050 + 13.5e-6 * k + jitter(random);
        char row[64];
        std::snprintf(row, sizeof row, "%12.3f %12.3f\n", pc, std::fmod(start + k, 86400.0));
        rows.emplace_back(row);
    }
    return rows;
}

std::string joined(const std::vector<std::string>& rows)
{
    std::string text;
    for (const std::string& row : rows) {
        text += row;
    }
    return text;
}

} // namespace

// nmeaclock writes two zeros for lines it could not read before any line it
// could, and a leading number with a time of 0 for others: rows that hold
// no clock reading. The first are left out; the others fall in one epoch at
// midnight, which is set aside and then takes no part in the fit at all.
TEST(ReportFaults, RowsWithoutATimeLeaveTheFiguresAlone)
{
    TempDir dir;
    const std::vector<std::string> rows = driftingRows(3000);
    writeFile(dir.file("clean.zdapc"), joined(rows));
    std::vector<std::string> junk;
    junk.emplace_back("       0.000        0.000\n");
    junk.emplace_back("       0.000        0.000\n");
    for (std::size_t k = 0; k < rows.size(); ++k) {
        junk.push_back(rows[k]);
        if (k % 40 == 7) {
            junk.emplace_back("       0.000        0.000\n");
        }
        if (k % 300 == 150) {
            junk.push_back(rows[k].substr(0, 12) + "        0.000\n");
        }
    }
    writeFile(dir.file("junk.zdapc"), joined(junk));

    const auto clean = figures(dir, "clean.zdapc");
    const auto dirty = figures(dir, "junk.zdapc");
    ASSERT_EQ(clean.at("set_aside"), "0");
    EXPECT_NEAR(std::stod(clean.at("drift_ppm")), 13.5, 0.3);
    for (const char* name : {"drift_ppm", "offset_ms", "spread_ms", "first_pc", "last_pc", "origin_pc"}) {
        EXPECT_EQ(dirty.at(name), clean.at(name)) << name;
    }
    EXPECT_EQ(dirty.at("rows"), std::to_string(rows.size() + 1)); // the epoch at midnight
    EXPECT_EQ(dirty.at("set_aside"), "1");

    const RunResult json = runReport(dir, {"--json", "junk.zdapc"});
    ASSERT_EQ(json.status, 0) << json.err;
    const Json r = Json::parse(json.out);
    EXPECT_EQ(r["lines"].get<std::size_t>(), junk.size());
    EXPECT_EQ(r["timed_lines"].get<std::size_t>(), rows.size() + 10);
    EXPECT_EQ(r["span_s"].get<double>(), static_cast<double>(rows.size() - 1));
}

// Two runs of ten epochs some 408 years apart (past 3 x 2^32 s): Allan
// terms exist at tau = 1, 2 and 4 s alone. A count of epochs apart of 2^31
// or 2^32 must not wrap where size_t has 32 bits: on i686 it read past the
// epochs (a crash), or gave a row at tau 2^32 s.
TEST(ReportFaults, AllanDeviationOverCenturiesHasNoRowWithoutTerms)
{
    TempDir dir;
    std::string table;
    for (const double start : {1000.0, 1000.0 + 3.0 * 4294967296.0 + 86400.0 * 3}) {
        for (int k = 0; k < 10; ++k) {
            char row[64];
            std::snprintf(row, sizeof row, "%12.3f %12.3f\n", start + k + 0.050 + 0.001 * (k % 3),
                          std::fmod(start + k, 86400.0));
            table += row;
        }
    }
    writeFile(dir.file("ages.zdapc"), table);
    const RunResult run = runReport(dir, {"--json", "ages.zdapc"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Json r = Json::parse(run.out);
    std::vector<long long> taus;
    for (const Json& point : r["adev"]) {
        taus.push_back(point["tau_s"].get<long long>());
        EXPECT_GT(point["n"].get<long long>(), 0);
    }
    EXPECT_EQ(taus, (std::vector<long long>{1, 2, 4}));
}

// The drift is the fit's slope in ppm, and the offset the fit line's value
// at the log's first timed line, even when that line is set aside: a PC
// clock 1000 ppm fast (a slope of 1 ms a second), 50 ms late at the first
// row, whose next 99 s are missing, with a first row far off the line.
TEST(ReportFaults, DriftIsTheSlopeAndOffsetIsAtTheFirstTimedLine)
{
    TempDir dir;
    constexpr double kStart = 1765792800.0; // 10:00 UTC
    constexpr double kFast = 1e-3;
    std::string table;
    for (int k = 0; k < 2100; k = k == 0 ? 100 : k + 1) {
        const double late = k == 0 ? 0.550 : 0.050 + 0.0005 * (k % 5);
        char row[64];
        std::snprintf(row, sizeof row, "%15.4f %12.3f\n", kStart + k * (1.0 + kFast) + late,
                      std::fmod(kStart + k, 86400.0));
        table += row;
    }
    writeFile(dir.file("fast.zdapc"), table);
    const auto words = figures(dir, "fast.zdapc");
    ASSERT_EQ(words.at("set_aside"), "1");
    const double slope = std::stod(words.at("slope_ms_per_s"));
    EXPECT_NEAR(slope, kFast / (1.0 + kFast) * 1000.0, 1e-4);
    char drift[32];
    std::snprintf(drift, sizeof drift, "%.3f", 1000.0 * slope);
    EXPECT_EQ(words.at("drift_ppm"), drift);
    char origin[32];
    std::snprintf(origin, sizeof origin, "%.6f", kStart + 0.550);
    EXPECT_EQ(words.at("origin_pc"), origin);
    // 50 ms late at 10:00:00, the line through the rows kept says.
    EXPECT_NEAR(std::stod(words.at("offset_ms")), 50.0 + 0.55 * slope + 1.0, 0.6);
}

// The text report's lines are never cut: a log's name of 250 control bytes
// is 1000 bytes escaped.
TEST(ReportFaults, ALongNameIsWrittenWhole)
{
    TempDir dir;
    const std::string name(250, '\x01');
    writeFile(dir.file(name), "1000.020,$GPZDA,120000.00,15,12,2026\n");
    const RunResult run = runReport(dir, {name});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string escaped;
    for (int i = 0; i < 250; ++i) {
        escaped += "\\x01";
    }
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "log: " + escaped);
}

// A picture that cannot be drawn still leaves the report on standard
// output, then fails with status 1 and the reason.
TEST(ReportFaults, AFailedPictureComesAfterTheReport)
{
    TempDir dir;
    writeFile(dir.file("a.log"), "1000.020,$GPZDA,120000.00,15,12,2026\n1001.020,$GPZDA,120001.00,15,12,2026\n");
    const RunResult run = runReport(dir, {"--plot", "no-such-folder/a.png", "a.log"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out.substr(0, 11), "log: a.log\n");
    EXPECT_NE(run.err.find("nmeaclock-report: "), std::string::npos) << run.err;
}

// Timed means a valid time on at least 90% of a type's lines: 9 of 10 is,
// 8 of 10 is not.
TEST(ReportFaults, NinetyPercentOfValidTimesMakeATypeTimed)
{
    TempDir dir;
    std::string log;
    for (int k = 0; k < 10; ++k) {
        char time[16];
        std::snprintf(time, sizeof time, "1200%02d.00", k);
        const std::string pc = std::to_string(1000 + k);
        log += pc + ".020,$GPZDA," + (k == 3 ? std::string("12x000.00") : std::string(time)) + ",15,12,2026\n";
        log += pc + ".040,$GPGGA," + (k == 3 || k == 6 ? std::string("") : std::string(time)) + ",4807.038,N\n";
    }
    writeFile(dir.file("ninety.log"), log);
    const RunResult run = runReport(dir, {"--json", "ninety.log"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::map<std::string, bool> timed;
    const Json r = Json::parse(run.out);
    for (const Json& s : r["sentences"]) {
        timed[s["tag"].get<std::string>()] = s["timed"].get<bool>();
    }
    EXPECT_EQ(timed, (std::map<std::string, bool>{{"$GPZDA", true}, {"$GPGGA", false}}));
}

// Outliers planted far off the line are set aside, as many as there are,
// and leave the figures as they were.
TEST(ReportFaults, SetAsideCountsThePlantedOutliers)
{
    TempDir dir;
    std::vector<std::string> rows = driftingRows(2000);
    writeFile(dir.file("clean.zdapc"), joined(rows));
    for (const std::size_t k : {5U, 400U, 401U, 1200U, 1999U}) {
        const double pc = std::stod(rows[k].substr(0, 12)) + (k % 2 == 0 ? 0.4 : -0.3);
        char row[64];
        std::snprintf(row, sizeof row, "%12.3f%s", pc, rows[k].substr(12).c_str());
        rows[k] = row;
    }
    writeFile(dir.file("planted.zdapc"), joined(rows));
    const auto clean = figures(dir, "clean.zdapc");
    const auto planted = figures(dir, "planted.zdapc");
    EXPECT_EQ(clean.at("set_aside"), "0");
    EXPECT_EQ(planted.at("set_aside"), "5");
    EXPECT_NEAR(std::stod(planted.at("drift_ppm")), std::stod(clean.at("drift_ppm")), 0.05);
    EXPECT_NEAR(std::stod(planted.at("offset_ms")), std::stod(clean.at("offset_ms")), 0.1);
}
