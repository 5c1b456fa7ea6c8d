// The command line of nmeaclock-report: exit status, messages, standard
// input, bad and hostile logs, JSON that parses whatever the tags hold, the
// picture, and every real receiver's log at hand.
#include "../temp_dir.h"
#include "run_program.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

using Json = nlohmann::json;
// The program's path comes from the build as a macro. As a std::string it can stand first in each
// argument list given to runProgram.
const std::string kReport = NMEACLOCK_REPORT_BINARY;

// Binary mode keeps every byte as given, and the stream closes on return, so the whole text is
// written before a program is started on it.
void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Counts line breaks, not pieces of text: a message without its final newline counts 0, so
// expecting 1 also demands that the message ends its line.
int lineCount(const std::string& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(ReportCli, UsageErrorsAreOneLineAndStatus2)
{
    TempDir dir;
    writeFile(dir.path.string() + "/a.log", "1.0,$GPZDA,120000.00\n");
    // In order: no log, a misspelt option, --plot with nothing after it, two logs, and --json
    // without a log. The log named here exists, so status 2 cannot stem from a file that fails to
    // open.
    const std::vector<std::vector<std::string>> cases = {
        {kReport},           {kReport, "--jsn", dir.path.string() + "/a.log"},
        {kReport, "--plot"}, {kReport, dir.path.string() + "/a.log", dir.path.string() + "/a.log"},
        {kReport, "--json"},
    };
    for (const auto& args : cases) {
        const ProgramResult run = runProgram(args);
        EXPECT_EQ(run.status, 2) << args.size();
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
    }
}

TEST(ReportCli, HelpAndVersion)
{
    const ProgramResult help = runProgram({kReport, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: nmeaclock-report"), std::string::npos);
    const ProgramResult version = runProgram({kReport, "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "nmeaclock-report " NMEACLOCK_VERSION "\n");
}

TEST(ReportCli, AnUnreadableLogIsStatus1WithTheReason)
{
    TempDir dir;
    // The second path is the folder itself: on Linux a folder can be opened for reading and fails
    // only at the read, so both ways of failing must end in status 1.
    for (const std::string& path : {dir.path.string() + "/missing.log", dir.path.string()}) {
        const ProgramResult run = runProgram({kReport, path});
        EXPECT_EQ(run.status, 1) << path;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("nmeaclock-report: cannot"), std::string::npos) << run.err;
    }
}

TEST(ReportCli, NothingToFitIsStillAReport)
{
    TempDir dir;
    const std::string log = dir.path.string() + "/gsv.log";
    // Two sentences without a time, an empty line, and a time with no PC reading before it:
    // nothing pairs a PC time with a UTC time, yet all four count as lines.
    writeFile(log, "1.0,$GPGSV,3,1,11\n2.0,$GPGSV,3,2,11\n\n$GPZDA,120000.00\n");
    const ProgramResult text = runProgram({kReport, log});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("no timed line, nothing to fit"), std::string::npos) << text.out;
    const ProgramResult json = runProgram({kReport, "--json", log});
    ASSERT_EQ(json.status, 0);
    const Json r = Json::parse(json.out);
    EXPECT_EQ(r["lines"].get<int>(), 4);
    EXPECT_EQ(r["epochs"].get<int>(), 0);
    EXPECT_FALSE(r["clock"]["valid"].get<bool>());
    EXPECT_TRUE(r["refclock"].is_null());
    // "-" stands for standard input, which has to be at its end here for the count of 0 to hold.
    const ProgramResult empty = runProgram({kReport, "--json", "-"});
    ASSERT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(Json::parse(empty.out)["lines"].get<int>(), 0);
}

// Random bytes, long lines, tags that are no UTF-8: a report, whose JSON
// parses and whose counts add up.
TEST(ReportCli, HostileLogsGiveAReport)
{
    TempDir dir;
    // The fixed seed makes a failing log come back on the next run.
    std::mt19937_64 random(11);
    for (int trial = 0; trial < 6; ++trial) {
        std::string text;
        for (int line = 0; line < 2000; ++line) {
            // Kind 0 gives raw bytes and kind 1 a broken tag; 3 to 5, and 2 nearly always, fall
            // through to the ZDA line, so some two thirds of the lines have a sound shape.
            const auto kind = random() % 6;
            if (kind == 0) {
                // A random byte may itself be a newline, so a log can hold more than 2000 lines;
                // the check below therefore uses the report's own line count.
                for (int i = 0; i < 40; ++i) {
                    text += static_cast<char>(random() % 256);
                }
            } else if (kind == 1) {
                // The bytes FF and FE occur nowhere in valid UTF-8, and the digit after them
                // spreads these lines over three tags.
                text += std::to_string(1000 + line) + ",$G\xff\xfe" + std::to_string(random() % 3) + ",120000.00";
            } else if (kind == 2 && trial == 5 && line == 7) {
                text += "5," + std::string(3 << 20, 'x'); // longer than the reader's block
            } else {
                char buffer[80];
                // PC seconds rise by one a line while the time of day is drawn at random, so the
                // two do not agree. Six digits below 240000 also give impossible times: 126199
                // would be 12:61:99.
                std::snprintf(buffer, sizeof buffer, "%d.%03d,$GPZDA,%06d.00,15,12,2026", 1000 + line,
                              static_cast<int>(random() % 1000), static_cast<int>(random() % 240000));
                text += buffer;
            }
            text += "\n";
        }
        const std::string log = dir.path.string() + "/hostile" + std::to_string(trial) + ".log";
        writeFile(log, text);
        const ProgramResult run = runProgram({kReport, "--json", log});
        ASSERT_EQ(run.status, 0) << run.err;
        const Json r = Json::parse(run.out); // throws on raw bytes that are no UTF-8
        long lines = 0;
        for (const Json& s : r["sentences"]) {
            lines += s["lines"].get<long>();
        }
        // Holds only if each line is counted under exactly one entry of the sentences, broken
        // lines included.
        EXPECT_EQ(lines, r["lines"].get<long>());
        // The text report goes over the same log, as it writes the raw tags by a path of its own.
        EXPECT_EQ(runProgram({kReport, log}).status, 0);
    }
}

TEST(ReportCli, PlotWritesAPng)
{
    // The shell's command -v gives status 0 only when gnuplot is on the PATH.
    if (std::system("command -v gnuplot >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "gnuplot is not installed";
    }
    TempDir dir;
    const std::string log = dir.path.string() + "/truth.log";
    ASSERT_EQ(runProgram({NMEACLOCK_TRUTH_GENERATOR, "1200", log}).status, 0);
    // An apostrophe ends a single-quoted string in gnuplot, so the picture lands under this exact
    // name only if the name is quoted with care.
    const std::string png = dir.path.string() + "/o'clock.png";
    const ProgramResult run = runProgram({kReport, "--plot", png, log});
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream in(png, std::ios::binary);
    // Zeroed first, so a missing or short file fails the comparison with the eight-byte PNG
    // signature instead of comparing unset memory.
    char magic[8] = {};
    in.read(magic, 8);
    EXPECT_EQ(std::string(magic, 8), "\x89PNG\r\n\x1a\n");
}

// Every real receiver's log in the folder NMEACLOCK_REAL_LOGS names (never
// part of the project): no crash, and the sentence counts add up to the
// lines.
TEST(ReportCli, RealReceiverLogs)
{
    const char* const named = std::getenv("NMEACLOCK_REAL_LOGS");
    if (named == nullptr || *named == '\0') {
        GTEST_SKIP() << "NMEACLOCK_REAL_LOGS is not set: no folder of real receivers' logs to read";
    }
    const std::filesystem::path folder = named;
    // Named but not there is a mistake, not a reason to skip.
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << "NMEACLOCK_REAL_LOGS=" << folder << " is no folder";
    int logs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // Subfolders are not entered, and the extension must match in case: x.LOG is passed over.
        if (!entry.is_regular_file() || entry.path().extension() != ".log") {
            continue;
        }
        const ProgramResult run = runProgram({kReport, "--json", entry.path().string()});
        ASSERT_EQ(run.status, 0) << entry.path() << run.err;
        const Json r = Json::parse(run.out);
        long lines = 0;
        for (const Json& s : r["sentences"]) {
            lines += s["lines"].get<long>();
        }
        // For any other kind of input, only the exit status and JSON that parses are checked.
        if (r["input"] == "log") {
            EXPECT_EQ(lines, r["lines"].get<long>()) << entry.path();
        }
        ++logs;
    }
    // A folder without a single .log file fails, so the test cannot pass having read nothing.
    EXPECT_GT(logs, 0);
}

} // namespace
