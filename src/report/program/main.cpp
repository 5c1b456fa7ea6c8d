// nmeaclock-report: what a PC-stamped NMEA log (or nmeaclock's table of it)
// says about the two clocks, per sentence type, in one command.

#include "report/program/options.h"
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

namespace {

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

// The log's descriptor, or -1 after a message.
int openLog(const std::string& path, const std::string& name)
{
    if (path == "-") {
        return STDIN_FILENO;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        (void)std::fprintf(stderr, "nmeaclock-report: cannot open %s: %s\n", name.c_str(), std::strerror(errno));
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        (void)std::fprintf(stderr, "nmeaclock-report: cannot read %s: it is a directory\n", name.c_str());
        (void)::close(fd);
        return -1;
    }
    return fd;
}

// Every line of the log through the survey. False after a message when the
// log could not be read to its end.
bool surveyLog(int fd, const std::string& name, LogSurveyor& surveyor)
{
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
        return false;
    }
    return true;
}

// The report is written before the picture, so that a picture that cannot
// be drawn does not cost the user the report.
int writeReport(const Report& report, const Options& options, const std::string& name)
{
    const std::string text = options.figures ? figuresLine(report)
                             : options.json  ? jsonReport(report)
                                             : textReport(report, name);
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
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    const CommandLine command = readCommandLine(argc, argv);
    switch (command.action) {
    case CommandLine::Action::help:
        return writeOut(helpText());
    case CommandLine::Action::version:
        return writeOut(versionText());
    case CommandLine::Action::usageError:
        (void)std::fprintf(stderr, "nmeaclock-report: %s (try --help)\n", command.why.c_str());
        return 2;
    case CommandLine::Action::report:
        break;
    }
    const Options& options = command.options;
    const std::string name = options.log == "-" ? "standard input" : escapeTag(options.log);
    const int fd = openLog(options.log, name);
    if (fd < 0) {
        return 1;
    }
    try {
        LogSurveyor surveyor;
        if (!surveyLog(fd, name, surveyor)) {
            return 1;
        }
        return writeReport(analyseSurvey(finishSurvey(std::move(surveyor)), !options.plot.empty()), options, name);
    } catch (const std::bad_alloc&) {
        (void)std::fprintf(stderr, "nmeaclock-report: out of memory reading %s\n", name.c_str());
        return 1;
    }
}
