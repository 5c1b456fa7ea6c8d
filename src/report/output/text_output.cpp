/*
 * Writes the report as text for people to read. textReport calls one helper for each section, and
 * each adds to the same string through appendf, so the order of the calls is the order on the
 * page. Sections without data are left out, and the summary alone is printed in every case. The
 * small helpers above them turn tags, spans and seconds into short labels.
 */
#include "report/output/text_output.h"

#include "report/output/escape.h"

#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace {

// Declared apart from its definition because GCC takes no attribute after the parameter list of a
// definition. The 2 is the position of the format and the 3 that of the first value.
void appendf(std::string& out, const char* format, ...) // NOLINT(cert-dcl50-cpp)
    __attribute__((format(printf, 2, 3)));
// NOLINTNEXTLINE(cert-dcl50-cpp): printf-style, its format checked by the attribute
void appendf(std::string& out, const char* format, ...)
{
    // Formatted twice when it does not fit the buffer: never cut short.
    char buffer[512];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs a copy taken beforehand.
    va_copy(again, args);
    // Returns the full length without the ending null even when the text was cut, or a negative
    // number on an error, in which case nothing is added.
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (length > 0 && static_cast<std::size_t>(length) < sizeof buffer) {
        out.append(buffer, static_cast<std::size_t>(length));
    } else if (length > 0) {
        const std::size_t at = out.size();
        // One more than the text for the null that vsnprintf writes, taken off again below: 600
        // characters grow the string by 601, then leave 600.
        out.resize(at + static_cast<std::size_t>(length) + 1);
        (void)std::vsnprintf(out.data() + at, static_cast<std::size_t>(length) + 1, format, again);
        out.resize(at + static_cast<std::size_t>(length));
    }
    va_end(again);
}

std::string tagLabel(const SentenceStats& s)
{
    if (!s.isTag) {
        return "(" + s.label + ")";
    }
    // A binary line's "tag" can be long: it is cut here so that the table
    // stays narrow, and the JSON output has it whole.
    constexpr std::size_t kWidest = 16;
    std::string label = escapeTag(s.tag);
    if (label.size() > kWidest) {
        // Leaves room for the three dots: 13 + 3 = 16 bytes.
        std::size_t cut = kWidest - 3;
        // Not inside a UTF-8 character, nor inside a \xHH escape.
        while (cut > 0 && (static_cast<unsigned char>(label[cut]) & 0xC0U) == 0x80U) {
            --cut;
        }
        const std::size_t escape = label.rfind("\\x", cut);
        // An escape is four characters long. One that starts at 11 would end at 15, past a cut at
        // 13, so the cut moves to 11; one that starts at 9 ends at 13 and stays whole.
        if (escape != std::string::npos && escape + 4 > cut) {
            cut = escape;
        }
        label.resize(cut);
        label += "...";
    }
    return label;
}

// Changes unit at 2 minutes, 2 hours and 3 days, so 5400 s reads as 90.0 min.
std::string secondsText(double seconds)
{
    char text[64];
    if (seconds < 120) {
        (void)std::snprintf(text, sizeof text, "%.0f s", seconds);
    } else if (seconds < 7200) {
        (void)std::snprintf(text, sizeof text, "%.1f min", seconds / 60);
    } else if (seconds < 3 * 86400) {
        (void)std::snprintf(text, sizeof text, "%.2f h", seconds / 3600);
    } else {
        (void)std::snprintf(text, sizeof text, "%.2f days", seconds / 86400);
    }
    return text;
}

} // namespace

std::string utcText(std::int64_t second)
{
    char text[64];
    // 1980 to 2200: a calendar clock.
    if (second >= 315532800 && second < 7258118400) {
        const auto time = static_cast<std::time_t>(second);
        std::tm parts{};
        gmtime_r(&time, &parts);
        (void)std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
        return text;
    }
    // Rounds down also below zero, where plain division would round towards zero. Second -1 gives
    // (-1 - 86399) / 86400 = -1, and the next line then gives 86399, so the text is "day -1
    // 23:59:59".
    const std::int64_t day = second >= 0 ? second / 86400 : (second - 86399) / 86400;
    const std::int64_t ofDay = second - day * 86400;
    (void)std::snprintf(text, sizeof text, "day %" PRId64 " %02d:%02d:%02d", day, static_cast<int>(ofDay / 3600),
                        static_cast<int>(ofDay / 60 % 60), static_cast<int>(ofDay % 60));
    return text;
}

namespace {

void appendSummary(std::string& out, const Report& report, const std::string& name)
{
    const ClockSummary& fit = report.clock;
    appendf(out, "%s: %s\n", report.table ? "table" : "log", name.c_str());
    appendf(out, "lines %" PRIu64 ", timed %" PRIu64 ", epochs %" PRIu64, report.lines, report.timedLines,
            report.epochs);
    // Guards the division by the number of epochs, and without epochs there is no span to print.
    if (report.epochs > 0) {
        appendf(out, " (every %" PRId64 " s), %.1f lines an epoch", report.clock.epochIntervalS,
                static_cast<double>(report.lines) / static_cast<double>(report.epochs));
        appendf(out, "\nspan %s to %s UTC (%s)", utcText(report.firstSecond).c_str(),
                utcText(report.lastSecond).c_str(), secondsText(report.spanS).c_str());
    }
    out += "\n";
    if (report.linesPastEpochCap > 0) {
        appendf(out, "note: %" PRIu64 " lines past %zu in their epoch are counted but left out of the figures\n",
                report.linesPastEpochCap, report.epochCap);
    }
    if (!fit.valid) {
        out += report.epochs == 0 ? "clock: no timed line, nothing to fit\n"
                                  : "clock: fewer than 3 epochs, nothing to fit\n";
    } else {
        appendf(out,
                "clock: drift %+.3f ppm (+/-%.3f), offset %+.1f ms, spread %.1f ms (%" PRIu64 " first lines, %" PRIu64
                " set aside)\n",
                fit.driftPpm, fit.driftUncertaintyPpm, fit.offsetMs, fit.spreadMs, fit.rows, fit.setAside);
        // Past 0.1% no PC clock runs: the numbers were written some other way.
        if (std::fabs(fit.driftPpm) > 1000.0 && std::fabs(fit.driftPpm) > 3.0 * fit.driftUncertaintyPpm) {
            // Dividing ppm by 1e4 gives percent: 20000 ppm is 2.0%.
            appendf(out,
                    "note: the leading numbers run %.1f%% %s against UTC, which no PC clock does: were they "
                    "written afterwards, or the log replayed?\n",
                    std::fabs(fit.driftPpm) / 1e4, fit.driftPpm > 0 ? "fast" : "slow");
        }
    }
}

void appendSentences(std::string& out, const Report& report)
{
    out += "\n";
    // At least as wide as the heading "sentence". The labels are measured in a pass of their own
    // because the heading line needs the final width.
    std::size_t width = 8;
    for (const SentenceStats& s : report.sentences) {
        width = std::max(width, tagLabel(s).size());
    }
    const int w = static_cast<int>(width);
    appendf(out, "%-*s %10s %6s %9s %10s %8s %8s %8s\n", w, "sentence", "lines", "timed", "first", "median ms",
            "IQR ms", "p05 ms", "p95 ms");
    for (const SentenceStats& s : report.sentences) {
        const std::string label = tagLabel(s);
        // The widths here and in the timed part below repeat those of the heading line; change
        // them together or the columns no longer line up.
        appendf(out, "%-*s %10" PRIu64 " %6s", w, label.c_str(), s.lines, s.timed ? "yes" : "no");
        if (s.timed) {
            appendf(out, " %9" PRIu64 " %10.1f %8.1f %8.1f %8.1f", s.firstInEpoch, s.offsets.medianMs, s.offsets.iqrMs,
                    s.offsets.p05Ms, s.offsets.p95Ms);
        }
        // The row of an untimed type ends after "no", with its figures left blank.
        out += "\n";
    }
    if (!report.positions.empty()) {
        out += "\nin the burst  lines  median ms\n";
        for (const PositionStats& p : report.positions) {
            appendf(out, "%12zu %6" PRIu64 " %10.1f\n", p.position, p.lines, p.medianMs);
        }
    }
}

void appendStepsAndGaps(std::string& out, const ClockSummary& fit)
{
    out += "\n";
    if (fit.steps.empty()) {
        out += "steps: none\n";
    }
    for (const Step& step : fit.steps) {
        appendf(out, "step at PC %.3f: %+.1f ms", step.pc, step.sizeMs);
        if (step.wholeSeconds) {
            // The exact whole number is added beside the measured size, which may differ from it
            // by a few ms.
            appendf(out, " (%+lld s, whole seconds)", step.seconds);
        }
        out += "\n";
    }
    if (fit.gaps.empty()) {
        out += "gaps: none\n";
    }
    for (const Gap& gap : fit.gaps) {
        appendf(out, "gap at PC %.3f: %" PRId64 " epoch%s missing\n", gap.pc, gap.epochs, gap.epochs == 1 ? "" : "s");
    }
}

void appendRefclock(std::string& out, const Report& report)
{
    const RefclockAdvice& advice = report.refclock;
    // The escaped tag is a temporary that lives until the end of this statement, by which time
    // appendf has copied its text.
    appendf(out, "\nrefclock timed from %s, the first line of its epoch: offset %.3f s\n",
            report.table ? "the table's rows" : escapeTag(advice.tag).c_str(), advice.offsetS);
    appendf(out, "  chrony: %s\n  ntpd:   %s\n", advice.chrony.c_str(), advice.ntpd.c_str());
    // At most one of these two notes is printed, and a drift known to be too large comes before
    // one that is not known well enough.
    if (advice.unsynchronised) {
        appendf(out, "  the drift is above 1 ppm: the PC clock was not synchronised while logging, so the value "
                     "holds only for the clock's state at the first line\n");
    } else if (advice.driftUnknown) {
        appendf(out,
                "  the log is too short to tell whether the PC clock kept time (drift known to +/-%.1f ppm), "
                "so the value holds only for the clock's state at the first line\n",
                report.clock.driftUncertaintyPpm);
    }
    // Independent of the notes above, so it can follow either of them.
    if (advice.steps > 0) {
        appendf(out,
                "  the log has %zu step%s: the value is for the stretch from PC %.3f to %.3f, and differs "
                "by the steps' sizes after them\n",
                advice.steps, advice.steps == 1 ? "" : "s", advice.stretchFromPc, advice.stretchToPc);
    }
}

} // namespace

std::string textReport(const Report& report, const std::string& name)
{
    std::string out;
    appendSummary(out, report, name);
    if (!report.table && !report.sentences.empty()) {
        appendSentences(out, report);
    }
    // Without a valid fit the section is left out altogether, so "steps: none" is printed only
    // when there was a fit.
    if (report.clock.valid) {
        appendStepsAndGaps(out, report.clock);
    }
    if (!report.adev.empty()) {
        out += "\n   tau s        ADEV   terms\n";
        for (const AllanPoint& p : report.adev) {
            appendf(out, "%8" PRId64 " %11.3e %7" PRIu64 "\n", p.tauS, p.adev, p.terms);
        }
    }
    // Depends on the advice's own flag, not on the sections before it.
    if (report.refclock.valid) {
        appendRefclock(out, report);
    }
    return out;
}
