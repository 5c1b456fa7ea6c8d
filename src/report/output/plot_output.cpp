/*
 * Draws the report by writing a data file and a script into a temporary folder and running gnuplot
 * on them. writePlotData goes first, because it numbers the data blocks and builds the plot
 * clauses that plotScript then puts into the script. Both must use the same time unit, so
 * plotReport works it out once and passes it to each. Failures travel up as a text with the
 * reason, and an empty text means success.
 */
#include "report/output/plot_output.h"

#include "report/output/escape.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A text inside gnuplot's single quotes, where only the quote is special.
std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (const char c : text) {
        // A quote is doubled, which is how gnuplot writes one inside single quotes: it's becomes
        // 'it''s'.
        out += c == '\'' ? std::string("''") : std::string(1, c);
    }
    return out + "'";
}

// Owns the temporary folder and removes it on every way out of plotReport. rmdir takes only an
// empty folder, so the files go first, and a new file in the folder needs its own line here. An
// empty path means that no folder was made.
struct TempFolder {
    std::string path;
    ~TempFolder()
    {
        if (!path.empty()) {
            (void)std::remove((path + "/data").c_str());
            (void)std::remove((path + "/plot.gp").c_str());
            (void)::rmdir(path.c_str());
        }
    }
};

// Ten entries, which the block % 10 in writePlotData relies on; an eleventh type gets the first
// colour again.
const char* const kColours[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#9467bd", "#8c564b",
                                "#e377c2", "#17becf", "#bcbd22", "#7f7f7f", "#393b79"};

// The time axis's unit, from the span of the points.
struct TimeUnit {
    double seconds;
    const char* name;
};

TimeUnit timeUnit(const Report& report)
{
    // The last point's distance from the first line stands for the span, so the points are
    // expected in time order.
    const double span = report.plotPoints.empty() ? 0.0 : std::fabs(report.plotPoints.back().sincePc);
    // Seconds up to 5 minutes, minutes up to 5 hours, hours up to 3 days, then days. A span of
    // 7200 s is drawn as 120 min.
    const double unit = span <= 300 ? 1 : span <= 5 * 3600 ? 60 : span <= 3 * 86400 ? 3600 : 86400;
    return TimeUnit{unit, unit == 1 ? "s" : unit == 60 ? "min" : unit == 3600 ? "h" : "days"};
}

// What the data file holds and the upper plot's clauses that draw it.
struct PlotData {
    std::string plots;
    // Number of the Allan deviation's block, set by writePlotData and read by plotScript.
    int adevBlock = 0;
};

// Writes one block of points for each timed type, then the fit's
// stretches, then the Allan deviation; gnuplot picks the blocks by index.
// Returns an empty string on success, else the reason it failed.
std::string writePlotData(const Report& report, const std::string& path, TimeUnit unit, PlotData& written)
{
    // Ordered by tag index, so the blocks, colours and legend come out in the same order on each
    // run.
    std::map<std::uint16_t, std::string> titles;
    for (const SentenceStats& s : report.sentences) {
        if (s.isTag && s.timed) {
            titles[static_cast<std::uint16_t>(s.tagIndex)] = report.table ? "table rows" : escapeTag(s.tag);
        }
    }
    std::FILE* data = std::fopen(path.c_str(), "w");
    if (data == nullptr) {
        return "cannot write the plot's data: " + std::string(std::strerror(errno));
    }
    int block = 0;
    std::string& plots = written.plots;
    // Goes through all the points once for each type, which puts a type's points together in one
    // block. Two blank lines end a block for gnuplot's index.
    for (const auto& [tag, title] : titles) {
        for (const PlotPoint& p : report.plotPoints) {
            if (p.tag == tag) {
                (void)std::fprintf(data, "%.6f %.6f\n", p.sincePc / unit.seconds, p.offsetMs);
            }
        }
        (void)std::fprintf(data, "\n\n");
        // "datafile" is the gnuplot variable that plotScript sets, so the two names must agree.
        // The index must equal the number of blocks written before this one.
        plots += (plots.empty() ? "" : ", ") + std::string("datafile index ") + std::to_string(block) +
                 " using 1:2 with points pt 7 ps 0.3 lc rgb '" + kColours[block % 10] + "' title " + quoted(title);
        ++block;
    }
    const double slope = report.clock.slope;
    if (!report.stretches.empty()) {
        // Each stretch is two end points and one blank line, which breaks the drawn line without
        // starting a new block, so no line joins two stretches. The extra line break after the
        // loop makes the second blank line that ends the block.
        for (const FitStretch& s : report.stretches) {
            (void)std::fprintf(data, "%.6f %.6f\n%.6f %.6f\n\n", s.fromPc / unit.seconds,
                               s.interceptMs + slope * s.fromPc, s.toPc / unit.seconds, s.interceptMs + slope * s.toPc);
        }
        (void)std::fprintf(data, "\n");
        plots += ", datafile index " + std::to_string(block) +
                 " using 1:2 with lines lw 2 lc rgb '#d62728' title 'fit'";
        ++block;
    }
    // With two timed types and a fit the types are blocks 0 and 1, the fit is 2 and this is 3;
    // without stretches it is 2.
    written.adevBlock = block;
    for (const AllanPoint& p : report.adev) {
        (void)std::fprintf(data, "%lld %.6e\n", static_cast<long long>(p.tauS), p.adev);
    }
    // Closing writes out what is still buffered, so a full disk may show only here.
    if (std::fclose(data) != 0) {
        return "cannot write the plot's data: " + std::string(std::strerror(errno));
    }
    return "";
}

// The offsets with the fit and the steps above, the Allan deviation below.
std::string plotScript(const Report& report, const PlotData& data, TimeUnit unit, const std::string& name)
{
    const ClockSummary& fit = report.clock;
    // "noenhanced" makes gnuplot print characters such as _ and ^ in titles as they are, not as
    // markup.
    std::string script = "set terminal pngcairo noenhanced size 1000,900 font 'sans,10'\n";
    // The file names come as gnuplot's ARG1 and ARG2, never inside the
    // script's text: a line break in a name would end a quoted string there
    // and start a command.
    script += "set output ARG1\n";
    // The plot clauses refer to the data by this variable, so it must be set before the first plot
    // command.
    script += "datafile = ARG2\n";
    char title[512];
    if (fit.valid) {
        (void)std::snprintf(title, sizeof title, "%s:  drift %+.2f ppm,  offset %+.1f ms,  spread %.1f ms",
                            name.c_str(), fit.driftPpm, fit.offsetMs, fit.spreadMs);
    } else {
        (void)std::snprintf(title, sizeof title, "%s", name.c_str());
    }
    script += "set multiplot title " + quoted(title) + " font 'sans,13'\n";
    script += "set origin 0,0.38\nset size 1,0.58\nset grid\nset key outside top center horizontal\n";
    script += std::string("set xlabel 'PC time since the first line  [") + unit.name + "]'\n";
    script += "set ylabel 'offset: PC clock - UTC of the sentence  [ms]'\n";
    // Each step is an upright dashed line: x is in the axis's units and y runs from 0 to 1 of the
    // graph's height. Its x is shifted and scaled like the points: a step 7200 s after originPc is
    // drawn at 120 when the unit is minutes.
    for (const Step& step : fit.steps) {
        char arrow[200];
        (void)std::snprintf(arrow, sizeof arrow,
                            "set arrow from %.6f, graph 0 to %.6f, graph 1 nohead dt 2 lw 1.5 lc rgb '#444444' front\n",
                            (step.pc - fit.originPc) / unit.seconds, (step.pc - fit.originPc) / unit.seconds);
        script += arrow;
    }
    script += "plot " + data.plots + "\n";
    // Arrows and labels stay in force for later plots, so the step lines are removed before the
    // lower one.
    script += "unset arrow\nset origin 0,0\nset size 1,0.38\nset logscale xy\nset key top right\n";
    script += "set xlabel 'averaging time tau  [s]'\nset ylabel 'Allan deviation'\nset format y '%.0e'\n";
    if (!report.adev.empty()) {
        script += "plot datafile index " + std::to_string(data.adevBlock) +
                  " using 1:2 with linespoints pt 7 lw 1.5 lc rgb '#1f77b4'" +
                  " title 'overlapping ADEV of the first lines'\n";
    } else {
        // Plotting NaN draws no point but still gives the axes and the label. The ranges are fixed
        // because there is no data to take them from, and positive because both axes are
        // logarithmic.
        script += "set label 1 'too short for an Allan deviation' at graph 0.5, graph 0.5 center\n"
                  "plot [1:10] [1e-9:1e-3] NaN notitle\n";
    }
    script += "unset multiplot\n";
    return script;
}

// Runs gnuplot -c SCRIPT PNG DATA. Returns an empty string on success,
// else the reason it failed.
std::string runGnuplot(const std::string& scriptPath, const std::string& png, const std::string& dataPath)
{
    pid_t child = 0;
    // The argument list wants pointers to writable characters, so each argument is held in a local
    // array or string that lasts until the call returns.
    char program[] = "gnuplot";
    char call[] = "-c";
    std::string scriptArg = scriptPath;
    std::string pngArg = png;
    std::string dataArg = dataPath;
    char* const args[] = {program, call, scriptArg.data(), pngArg.data(), dataArg.data(), nullptr};
    // No shell is involved, so spaces and quotes in the file names need no treatment. The error
    // comes back as the return value, not in errno.
    const int spawned = ::posix_spawnp(&child, program, nullptr, nullptr, args, environ);
    if (spawned != 0) {
        return spawned == ENOENT
                   ? std::string("--plot needs gnuplot, which is not installed (e.g. apt install gnuplot-nox)")
                   : "cannot run gnuplot: " + std::string(std::strerror(spawned));
    }
    int status = 0;
    // A signal may interrupt the wait; it is then taken up again, so the child is not left behind
    // unreaped.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return "cannot wait for gnuplot: " + std::string(std::strerror(errno));
        }
    }
    // An end by a signal counts as a failure just as a non-zero exit status does.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "gnuplot failed to draw " + escapeTag(png);
    }
    return "";
}

} // namespace

std::string plotReport(const Report& report, const std::string& png, const std::string& name)
{
    if (report.plotPoints.empty()) {
        return "nothing to draw: the log has no timed line";
    }
    const char* const tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/nmeaclock-report.XXXXXX";
    TempFolder folder;
    // mkdtemp replaces the X's inside pattern, so the folder's name is known only afterwards. The
    // path is handed to TempFolder only on success, so a failure here leaves it nothing to remove.
    if (::mkdtemp(pattern.data()) == nullptr) {
        return "cannot make a temporary folder for the plot: " + std::string(std::strerror(errno));
    }
    folder.path = pattern;
    const TimeUnit unit = timeUnit(report);
    PlotData data;
    const std::string dataPath = folder.path + "/data";
    if (std::string why = writePlotData(report, dataPath, unit, data); !why.empty()) {
        return why;
    }
    const std::string script = plotScript(report, data, unit, name);
    const std::string scriptPath = folder.path + "/plot.gp";
    std::FILE* file = std::fopen(scriptPath.c_str(), "w");
    if (file == nullptr || std::fputs(script.c_str(), file) < 0 || std::fclose(file) != 0) {
        return "cannot write the plot script: " + std::string(std::strerror(errno));
    }
    // runGnuplot waits for the child, so both files are still there while gnuplot reads them; the
    // folder goes when this function returns.
    return runGnuplot(scriptPath, png, dataPath);
}
