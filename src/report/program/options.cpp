/*
 * Turns the argument vector into one CommandLine value and supplies the help and version texts.
 * Arguments are read once from left to right; the first --help, --version or mistake ends the
 * reading, and what depends on the whole line is checked after the loop. Nothing is printed here:
 * main picks the output and the exit status from the action.
 */
#include "report/program/options.h"

#include "report/output/escape.h"

#include <string_view>
#include <utility>

#ifndef NMEACLOCK_VERSION
#define NMEACLOCK_VERSION "unknown"
#endif

namespace {

// Builds a fresh record, so options read before the mistake do not reach the caller.
CommandLine usageError(std::string why)
{
    CommandLine line;
    line.action = CommandLine::Action::usageError;
    line.why = std::move(why);
    return line;
}

} // namespace

CommandLine readCommandLine(int argc, const char* const argv[])
{
    CommandLine line;
    Options& options = line.options;
    bool optionsEnd = false;
    bool haveLog = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Order decides between help and a mistake: "--bad --help" is a usage error, while "--help
        // --bad" shows the help.
        if (!optionsEnd && (arg == "--help" || arg == "--version")) {
            line.action = arg == "--help" ? CommandLine::Action::help : CommandLine::Action::version;
            return line;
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
                // Takes the next argument whatever it looks like: "--plot --json" names a picture
                // file "--json".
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
            // A lone "-" is too short for this branch and becomes the log, standard input.
            return usageError("unknown option " + escapeTag(arg));
        } else if (haveLog) {
            return usageError("one log at a time: " + escapeTag(arg));
        } else {
            options.log = std::string(arg);
            // A flag rather than a test for an empty name, since an empty argument counts as the
            // log too.
            haveLog = true;
        }
    }
    if (!haveLog) {
        return usageError("no log given");
    }
    if (options.json && options.figures) {
        return usageError("--json and --figures: one at a time");
    }
    return line;
}

std::string helpText()
{
    return "usage: nmeaclock-report [--json | --figures] [--plot FILE.png] LOG   (LOG may be -, standard input)\n\n"
           "Reports the clock offset, drift and jitter between a PC clock and a GPS receiver from a\n"
           "log of NMEA 0183 sentences, each behind the PC's time stamp, or from nmeaclock's table:\n"
           "per sentence type, steps and gaps, the Allan deviation and the refclock offset.\n\n"
           "  --json           one JSON object instead of the text report\n"
           "  --figures        the clock figures as one line of name=value words\n"
           "  --plot FILE.png  also draw the offsets and the Allan deviation (needs gnuplot)\n"
           "  --help, --version\n\nSee nmeaclock-report(1).\n";
}

std::string versionText()
{
    return std::string("nmeaclock-report ") + NMEACLOCK_VERSION + "\n";
}
