/*
 * Builds the line of clock figures from a finished report. The two append overloads each add a
 * word with a space before it, and figuresLine chooses the words: the counts appear with or
 * without a valid fit, while the details of the line, its fence and its segments appear only with
 * one.
 */
#include "report/output/figures_output.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <limits>

namespace {

void append(std::string& out, const char* name, double value, int decimals)
{
    char text[96];
    (void)std::snprintf(text, sizeof text, " %s=%.*f", name, decimals, value);
    out += text;
}

void append(std::string& out, const char* name, std::uint64_t value)
{
    char text[64];
    (void)std::snprintf(text, sizeof text, " %s=%" PRIu64, name, value);
    out += text;
}

} // namespace

std::string figuresLine(const Report& report)
{
    const ClockSummary& fit = report.clock;
    std::string out;
    if (!fit.valid) {
        // Starts with a space as append's words do, because the first character is erased at the
        // end.
        out = " drift_ppm=none offset_ms=none spread_ms=none";
    } else {
        append(out, "drift_ppm", fit.driftPpm, 3);
        append(out, "offset_ms", fit.offsetMs, 3);
        append(out, "spread_ms", fit.spreadMs, 3);
    }
    append(out, "rows", fit.rows);
    append(out, "set_aside", fit.setAside);
    append(out, "lines", report.lines);
    if (fit.valid) {
        // Starting from opposite infinities, the first stretch replaces both bounds.
        double firstPc = std::numeric_limits<double>::infinity();
        double lastPc = -firstPc;
        for (const FitStretch& stretch : report.stretches) {
            firstPc = std::min(firstPc, stretch.fromPc);
            lastPc = std::max(lastPc, stretch.toPc);
        }
        append(out, "origin_pc", fit.originPc, 6);
        // Twelve decimals because the slope is a small number: a drift of 1 ppm is only 0.001 ms
        // per s.
        append(out, "slope_ms_per_s", fit.slope, 12);
        append(out, "fence_centre_ms", fit.fenceCentreMs, 6);
        append(out, "fence_ms", fit.fenceMs, 6);
        append(out, "q1_ms", fit.keptLowerMs, 6);
        append(out, "q3_ms", fit.keptUpperMs, 6);
        append(out, "residual_min_ms", fit.residualMinMs, 6);
        append(out, "residual_max_ms", fit.residualMaxMs, 6);
        // The stretches count from originPc, so it is added back to give leading numbers as the
        // log has them.
        append(out, "first_pc", fit.originPc + firstPc, 6);
        append(out, "last_pc", fit.originPc + lastPc, 6);
        append(out, "segments", static_cast<std::uint64_t>(fit.interceptMs.size()));
        for (std::size_t s = 0; s < fit.interceptMs.size(); ++s) {
            char name[48];
            // The first stretch follows no step. For s = 1 the words are start_pc_2, from
            // steps[0], and intercept_ms_2, so there must be a step for each intercept after the
            // first.
            if (s > 0) {
                // Where stretch s begins: the first line after its step.
                (void)std::snprintf(name, sizeof name, "start_pc_%zu", s + 1);
                append(out, name, fit.steps[s - 1].pc, 6);
            }
            (void)std::snprintf(name, sizeof name, "intercept_ms_%zu", s + 1);
            append(out, name, fit.interceptMs[s], 6);
        }
    }
    // Drops the space before the first word.
    out.erase(0, 1);
    out += '\n';
    return out;
}
