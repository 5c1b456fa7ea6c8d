// nmeaclock-report on logs of known truth, made by generate_truth_log: a
// drifting PC clock, bursts of sentence types with their own latencies and
// Gaussian jitter, a midnight, a gap, a PC clock step and a receiver that
// slips a second.
#include "../temp_dir.h"
#include "run_program.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using Json = nlohmann::json;

// The generator's own figures for one log, which the tests hold the report against. Every number
// starts at zero, so a name absent from the truth file leaves a zero rather than an undefined
// value.
struct Truth {
    double driftPpm = 0;
    double offsetMs = 0;
    double firstJitterMs = 0;
    long lines = 0;
    long epochs = 0;
    std::map<std::string, double> medianMs;
    std::map<std::string, double> jitterMs;       // standard deviation
    std::vector<std::pair<double, double>> steps; // pc, size
    std::vector<std::pair<double, long>> gaps;    // pc, epochs
    std::vector<std::string> untimed;
};

// Each line is a name followed by its values, and the name selects the field. A scalar or a tag
// given twice keeps its last value, while steps and gaps are appended, so they stay in file order
// and the tests can compare them by index. Unknown names are skipped, and a file that cannot be
// opened gives a default Truth.
Truth readTruth(const std::string& path)
{
    Truth truth;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        if (name == "drift_ppm") {
            fields >> truth.driftPpm;
        } else if (name == "offset_ms") {
            fields >> truth.offsetMs;
        } else if (name == "first_jitter_ms") {
            fields >> truth.firstJitterMs;
        } else if (name == "lines") {
            fields >> truth.lines;
        } else if (name == "epochs") {
            fields >> truth.epochs;
        } else if (name == "median_ms") {
            std::string tag;
            double value = 0;
            fields >> tag >> value;
            truth.medianMs[tag] = value;
        } else if (name == "jitter_ms") {
            std::string tag;
            double value = 0;
            fields >> tag >> value;
            truth.jitterMs[tag] = value;
        } else if (name == "step_pc") {
            double pc = 0;
            double size = 0;
            fields >> pc >> size;
            truth.steps.emplace_back(pc, size);
        } else if (name == "gap_pc") {
            double pc = 0;
            long epochs = 0;
            fields >> pc >> epochs;
            truth.gaps.emplace_back(pc, epochs);
        } else if (name == "untimed") {
            std::string tag;
            // All the untimed tags share one line, so extraction runs until the line is used up.
            while (fields >> tag) {
                truth.untimed.push_back(tag);
            }
        }
    }
    return truth;
}

// GoogleTest builds a new fixture for each test, so no log or truth carries over from one to the
// next. A test calls generate() first, because log and truth are empty until then.
class ReportTruth : public ::testing::Test {
protected:
    void generate(long seconds)
    {
        log = dir.path.string() + "/truth.log";
        truthPath = dir.path.string() + "/truth.txt";
        const ProgramResult made = runProgram({NMEACLOCK_TRUTH_GENERATOR, std::to_string(seconds), log, truthPath});
        ASSERT_EQ(made.status, 0) << made.err;
        truth = readTruth(truthPath);
    }

    // Uses EXPECT because the ASSERT macros can only return from a void function. Output that is
    // not JSON makes parse throw, which GoogleTest reports as a failure of the test.
    Json report(const std::string& path)
    {
        const ProgramResult run = runProgram({NMEACLOCK_REPORT_BINARY, "--json", path});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        return Json::parse(run.out);
    }

    TempDir dir;
    std::string log;
    std::string truthPath;
    Truth truth;
};

TEST_F(ReportTruth, FindsTheClocksTheTypesTheStepsAndTheGap)
{
    // Three hours, which the bound on the longest ADEV interval below repeats: three times tau may
    // not pass 10800, so tau is 3600 s at most. Change both together.
    generate(10800);
    const Json r = report(log);
    EXPECT_EQ(r["lines"].get<long>(), truth.lines);
    EXPECT_EQ(r["epochs"].get<long>(), truth.epochs);
    // Over the 10800 s of the log, 0.3 ppm amounts to about 3.2 ms of accumulated drift.
    EXPECT_NEAR(r["clock"]["drift_ppm"].get<double>(), truth.driftPpm, 0.3);
    EXPECT_NEAR(r["clock"]["offset_ms"].get<double>(), truth.offsetMs, 1.0);
    EXPECT_EQ(r["clock"]["set_aside"].get<long>(), 0);

    long lines = 0;
    for (const Json& s : r["sentences"]) {
        lines += s["lines"].get<long>();
        const std::string tag = s["tag"].get<std::string>();
        // A tag with a median in the truth must be reported as timed. Any other must be listed as
        // untimed, so a tag the generator never named fails as well.
        if (truth.medianMs.count(tag) != 0) {
            EXPECT_TRUE(s["timed"].get<bool>()) << tag;
            EXPECT_NEAR(s["median_ms"].get<double>(), truth.medianMs[tag], 1.0) << tag;
            // Gaussian jitter, measured from each stretch's own level: the
            // interquartile range 1.349 sigma, the 5th and 95th percentiles
            // 1.645 sigma from the middle.
            const double sigma = truth.jitterMs[tag];
            // The tolerance is a tenth of the expected range: a sigma of 4 ms expects 5.4 ms, give
            // or take 0.54 ms.
            EXPECT_NEAR(s["iqr_ms"].get<double>(), 1.349 * sigma, 0.1 * 1.349 * sigma) << tag;
            EXPECT_NEAR(s["p05_ms"].get<double>(), truth.medianMs[tag] - 1.645 * sigma, 0.5) << tag;
            EXPECT_NEAR(s["p95_ms"].get<double>(), truth.medianMs[tag] + 1.645 * sigma, 0.5) << tag;
        } else {
            EXPECT_FALSE(s["timed"].get<bool>()) << tag;
            EXPECT_FALSE(s.contains("median_ms")) << tag;
            EXPECT_NE(std::find(truth.untimed.begin(), truth.untimed.end(), tag), truth.untimed.end()) << tag;
        }
        // This type opens every burst, so it must be first in as many epochs as the log has.
        if (tag == "$GPZDA") {
            EXPECT_EQ(s["first_in_epoch"].get<long>(), truth.epochs);
        }
    }
    // Timed and untimed types together must account for every line, with none dropped or counted
    // twice.
    EXPECT_EQ(lines, truth.lines);

    // The timed types in the order of their latency.
    ASSERT_EQ(r["positions"].size(), 3U);
    EXPECT_NEAR(r["positions"][0]["median_ms"].get<double>(), truth.medianMs["$GPZDA"], 1.0);
    EXPECT_NEAR(r["positions"][1]["median_ms"].get<double>(), truth.medianMs["$GPGGA"], 1.0);
    EXPECT_NEAR(r["positions"][2]["median_ms"].get<double>(), truth.medianMs["$GPRMC"], 1.0);

    // Fatal on a mismatch, because the indexing below relies on equal counts: an index past the
    // end of a const Json array is undefined.
    ASSERT_EQ(r["steps"].size(), truth.steps.size()) << r["steps"].dump();
    for (std::size_t i = 0; i < truth.steps.size(); ++i) {
        EXPECT_NEAR(r["steps"][i]["pc"].get<double>(), truth.steps[i].first, 2.0);
        EXPECT_NEAR(r["steps"][i]["size_ms"].get<double>(), truth.steps[i].second, 1.0);
    }
    // The first step is the PC clock's, of a size that is not whole seconds; the second is the
    // receiver's slip, which must be recognised as exactly one second.
    EXPECT_FALSE(r["steps"][0]["whole_seconds"].get<bool>());
    EXPECT_TRUE(r["steps"][1]["whole_seconds"].get<bool>());
    EXPECT_EQ(r["steps"][1]["seconds"].get<long>(), -1);

    ASSERT_EQ(r["gaps"].size(), truth.gaps.size()) << r["gaps"].dump();
    EXPECT_NEAR(r["gaps"][0]["pc"].get<double>(), truth.gaps[0].first, 2.0);
    EXPECT_EQ(r["gaps"][0]["epochs"].get<long>(), truth.gaps[0].second);

    // White phase noise of standard deviation s has an ADEV of sqrt(3) s at 1 s.
    ASSERT_FALSE(r["adev"].empty());
    EXPECT_EQ(r["adev"][0]["tau_s"].get<long>(), 1);
    // The jitter is in milliseconds and the ADEV is taken from seconds, hence the division: a
    // jitter of 1 ms expects about 0.00173.
    const double expected = std::sqrt(3.0) * truth.firstJitterMs / 1000.0;
    EXPECT_NEAR(r["adev"][0]["adev"].get<double>(), expected, 0.15 * expected);
    // Each term needs three successive epochs, so the ends of the log and the breaks in it cost a
    // few; the 20 leaves room for them.
    EXPECT_GT(r["adev"][0]["n"].get<long>(), truth.epochs - 20);
    // A third of the log at most.
    EXPECT_LE(r["adev"].back()["tau_s"].get<long>() * 3, 10800);

    EXPECT_EQ(r["refclock"]["tag"].get<std::string>(), "$GPZDA");
    // Wider than the 1 ms allowed for the clock offset above by half a millisecond, as much as
    // rounding to three decimals can add.
    EXPECT_NEAR(r["refclock"]["offset_s"].get<double>(), truth.offsetMs / 1000.0, 0.0015);
    EXPECT_EQ(r["refclock"]["chrony"].get<std::string>(), "refclock SHM 0 refid NMEA offset 0.055");
    // Driver type 28 of ntpd is its shared memory clock, here unit 0, the counterpart of chrony's
    // SHM 0.
    EXPECT_EQ(r["refclock"]["ntpd"].get<std::string>(), "fudge 127.127.28.0 time1 0.055 refid NMEA");
    // The value is that of the stretch before the first step.
    EXPECT_EQ(r["refclock"]["steps"].get<long>(), 2);
    EXPECT_NEAR(r["refclock"]["stretch"]["from_pc"].get<double>(), r["clock"]["origin_pc"].get<double>(), 0.001);
    EXPECT_LT(r["refclock"]["stretch"]["to_pc"].get<double>(), truth.steps[0].first);
    // With the line above, this puts the stretch's end within the 3 s before the step: for a step
    // at PC 5000, between 4997 and 5000.
    EXPECT_GT(r["refclock"]["stretch"]["to_pc"].get<double>(), truth.steps[0].first - 3.0);
}

TEST_F(ReportTruth, TheTextReportSaysTheSame)
{
    generate(3600);
    const ProgramResult run = runProgram({NMEACLOCK_REPORT_BINARY, log});
    ASSERT_EQ(run.status, 0) << run.err;
    // Only the sign and first digit are fixed, so the remaining digits may vary with the fit.
    EXPECT_NE(run.out.find("clock: drift +1"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("(-1 s, whole seconds)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("gap at PC"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("chrony: refclock SHM 0 refid NMEA offset 0.055"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("not synchronised"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("the log has 2 steps: the value is for the stretch from PC "), std::string::npos) << run.out;
}

TEST_F(ReportTruth, StandardInputGivesTheSameReport)
{
    generate(1200);
    const ProgramResult fromFile = runProgram({NMEACLOCK_REPORT_BINARY, "--json", log});
    const ProgramResult fromStdin = runProgram({NMEACLOCK_REPORT_BINARY, "--json", "-"}, log);
    ASSERT_EQ(fromStdin.status, 0) << fromStdin.err;
    // Compared byte for byte, so the report may not depend on how the log was opened, nor name its
    // path.
    EXPECT_EQ(fromStdin.out, fromFile.out);
}

// nmeaclock's table of the same log: the clock figures without the
// per-sentence parts.
TEST_F(ReportTruth, ReadsTheConvertersTable)
{
    generate(10800);
    const std::string copy = dir.path.string() + "/run.log";
    std::filesystem::copy_file(log, copy);
    const ProgramResult converted = runProgram({NMEACLOCK_BINARY, copy});
    // The converter must end with status 1 on this log, not 0; its table is still written and is
    // read next.
    ASSERT_EQ(converted.status, 1) << converted.out;
    const Json r = report(dir.path.string() + "/run.zdapc");
    EXPECT_EQ(r["input"].get<std::string>(), "table");
    // The table keeps a line for each line of the log, those of untimed types included, so the
    // count matches the log's.
    EXPECT_EQ(r["lines"].get<long>(), truth.lines);
    EXPECT_NEAR(r["clock"]["drift_ppm"].get<double>(), truth.driftPpm, 0.3);
    EXPECT_NEAR(r["clock"]["offset_ms"].get<double>(), truth.offsetMs, 1.0);
    // A table line holds two numbers and no tag, so there is nothing to group by sentence type.
    // Steps and gaps show in the numbers alone and are still found.
    EXPECT_TRUE(r["sentences"].empty());
    EXPECT_TRUE(r["positions"].empty());
    EXPECT_EQ(r["steps"].size(), 2U) << r["steps"].dump();
    EXPECT_EQ(r["gaps"].size(), 1U) << r["gaps"].dump();
}

} // namespace
