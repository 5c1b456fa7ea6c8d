// nmeaclock-report: what a PC-stamped NMEA log (or nmeaclock's table of it)
// says about the two clocks, per sentence type, in one command.

#include "report/output/escape.h"
#include "report/output/figures_output.h"
#include "report/output/json_output.h"
#include "report/output/plot_output.h"
#include "report/output/text_output.h"
#include "report/analysis/analyse.h"
#include "report/reading/log_lines.h"
#include "report/reading/log_survey.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#ifndef NMEACLOCK_VERSION
#define NMEACLOCK_VERSION "unknown"
#endif

namespace {

constexpr const char* kUsage = "usage: nmeaclock-report [--json | --figures] [--plot FILE.png] LOG   (LOG may be -, standard input)";

int usageError(const std::string& why)
{
    (void)std::fprintf(stderr, "nmeaclock-report: %s (try --help)\n", why.c_str());
    return 2;
}

bool writeAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Standard output, or a message and status 1 when it cannot take it (full,
// closed): --help and --version as well as the report.
int writeOut(std::string_view text)
{
    if (!writeAll(STDOUT_FILENO, text)) {
        (void)std::fprintf(stderr, "nmeaclock-report: cannot write the report: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

struct Options {
    bool json = false;
    bool figures = false;
    std::string plot;
    std::string log;
    bool haveLog = false;
};

} // namespace

// cppcheck-suppress constParameter
int main(int argc, char* argv[])
{
    Options options;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsEnd && arg == "--help") {
            return writeOut(std::string(kUsage) + "\n\nReports the clock offset, drift and jitter between a PC clock and a GPS receiver from a\n"
                        "log of NMEA 0183 sentences, each behind the PC's time stamp, or from nmeaclock's table:\n"
                        "per sentence type, steps and gaps, the Allan deviation and the refclock offset.\n\n"
                        "  --json           one JSON object instead of the text report\n"
                        "  --figures        the clock figures as one line of name=value words\n"
                        "  --plot FILE.png  also draw the offsets and the Allan deviation (needs gnuplot)\n"
                        "  --help, --version\n\nSee nmeaclock-report(1).\n");
        }
        if (!optionsEnd && arg == "--version") {
            return writeOut(std::string("nmeaclock-report ") + NMEACLOCK_VERSION + "\n");
        }
        if (!optionsEnd && arg == "--json") {
            options.json = true;
        } else if (!optionsEnd && arg == "--figures") {
            options.figures = true;
        } else if (!optionsEnd && (arg == "--plot" || arg.substr(0, 7) == "--plot=")) {
            if (arg == "--plot") {
                if (i + 1 >= argc) {
                    return usageError("--plot needs a file name");
                }
                options.plot = argv[++i];
            } else {
                options.plot = std::string(arg.substr(7));
            }
            if (options.plot.empty()) {
                return usageError("--plot needs a file name");
            }
        } else if (!optionsEnd && arg == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option " + escapeTag(arg));
        } else if (options.haveLog) {
            return usageError("one log at a time: " + escapeTag(arg));
        } else {
            options.log = std::string(arg);
            options.haveLog = true;
        }
    }
    if (!options.haveLog) {
        return usageError("no log given");
    }
    if (options.json && options.figures) {
        return usageError("--json and --figures: one at a time");
    }

    const bool fromStdin = options.log == "-";
    const std::string name = fromStdin ? "standard input" : escapeTag(options.log);
    int fd = STDIN_FILENO;
    if (!fromStdin) {
        fd = ::open(options.log.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            (void)std::fprintf(stderr, "nmeaclock-report: cannot open %s: %s\n", name.c_str(), std::strerror(errno));
            return 1;
        }
        struct stat status {};
        if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
            (void)std::fprintf(stderr, "nmeaclock-report: cannot read %s: it is a directory\n", name.c_str());
            (void)::close(fd);
            return 1;
        }
    }
    try {
        LogSurveyor surveyor;
        std::string unread; // why the log could not be read to its end
        {
            LogLines lines(fd);
            std::string_view line;
            while (nextLogLine(lines, line)) {
                surveyLine(surveyor, line);
            }
            if (readFailed(lines)) {
                unread = std::strerror(readError(lines));
            } else if (readStopped(lines)) {
                unread = "stopped by a signal";
            }
        }
        if (!unread.empty()) {
            (void)std::fprintf(stderr, "nmeaclock-report: cannot read %s: %s\n", name.c_str(), unread.c_str());
            return 1;
        }
        const Report report = analyseSurvey(finishSurvey(std::move(surveyor)));
        std::string text;
        text = options.json ? jsonReport(report) : textReport(report, name);
        if (options.figures) {
            text = figuresLine(report);
        }
        // The report comes first: a picture that cannot be drawn does not
        // take the answers with it.
        if (writeOut(text) != 0) {
            return 1;
        }
        if (!options.plot.empty()) {
            const std::string why = plotReport(report, options.plot, name);
            if (!why.empty()) {
                (void)std::fprintf(stderr, "nmeaclock-report: %s\n", why.c_str());
                return 1;
            }
        }
    } catch (const std::bad_alloc&) {
        (void)std::fprintf(stderr, "nmeaclock-report: out of memory reading %s\n", name.c_str());
        return 1;
    }
    return 0;
}
