/*
 * Builds the JSON form of the report as a tree of values and prints it at the end. jsonReport sets
 * the top-level keys and leaves the nested parts to one helper for each. The ordered JSON type
 * keeps keys in the order they are inserted, so the order of the assignments is the order in the
 * output. Figures that do not exist become null or are left out, as each helper decides.
 */
#include "report/output/json_output.h"

#include "report/output/escape.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

using Json = nlohmann::ordered_json;

// NaN and infinity are no JSON numbers: null stands for them.
Json number(double value)
{
    // Both branches are wrapped in Json so that the conditional has one type.
    return std::isfinite(value) ? Json(value) : Json(nullptr);
}

// Without a valid fit the keys stay and the fitted figures turn to null, so a reader can tell "no
// fit" from a drift of 0. The counts rows and set_aside are written either way.
Json clockJson(const ClockSummary& fit)
{
    Json clock;
    clock["valid"] = fit.valid;
    clock["drift_ppm"] = fit.valid ? number(fit.driftPpm) : Json(nullptr);
    clock["offset_ms"] = fit.valid ? number(fit.offsetMs) : Json(nullptr);
    clock["drift_uncertainty_ppm"] = fit.valid ? number(fit.driftUncertaintyPpm) : Json(nullptr);
    clock["spread_ms"] = fit.valid ? number(fit.spreadMs) : Json(nullptr);
    clock["rows"] = fit.rows;
    clock["set_aside"] = fit.setAside;
    clock["origin_pc"] = fit.valid ? number(fit.originPc) : Json(nullptr);
    return clock;
}

Json sentencesJson(const std::vector<SentenceStats>& sentences)
{
    Json array = Json::array();
    for (const SentenceStats& s : sentences) {
        Json entry;
        // An entry that is no tag has a null tag and is told apart by its kind, a key that tags do
        // not have.
        entry["tag"] = s.isTag ? Json(escapeTag(s.tag)) : Json(nullptr);
        if (!s.isTag) {
            entry["kind"] = s.label;
        }
        entry["lines"] = s.lines;
        entry["timed"] = s.timed;
        // An untimed entry lacks these keys altogether, so a reader has to look at "timed" before
        // using them.
        if (s.timed) {
            entry["first_in_epoch"] = s.firstInEpoch;
            entry["median_ms"] = number(s.offsets.medianMs);
            entry["iqr_ms"] = number(s.offsets.iqrMs);
            entry["p05_ms"] = number(s.offsets.p05Ms);
            entry["p95_ms"] = number(s.offsets.p95Ms);
        }
        array.push_back(entry);
    }
    return array;
}

Json positionsJson(const std::vector<PositionStats>& positions)
{
    Json array = Json::array();
    std::transform(positions.begin(), positions.end(), std::back_inserter(array), [](const PositionStats& p) {
        // A braced list of pairs that each begin with a string becomes a JSON object; with any
        // other first element it would become an array.
        return Json{{"position", p.position}, {"lines", p.lines}, {"median_ms", number(p.medianMs)}};
    });
    return array;
}

Json stepsJson(const std::vector<Step>& steps)
{
    Json array = Json::array();
    for (const Step& step : steps) {
        Json entry{{"pc", number(step.pc)}, {"size_ms", number(step.sizeMs)}, {"whole_seconds", step.wholeSeconds}};
        // The key "seconds" is present only when "whole_seconds" is true.
        if (step.wholeSeconds) {
            entry["seconds"] = step.seconds;
        }
        array.push_back(entry);
    }
    return array;
}

Json refclockJson(const Report& report)
{
    const RefclockAdvice& advice = report.refclock;
    // Without advice the whole value is null, not an object of nulls.
    if (!advice.valid) {
        return nullptr;
    }
    // The rows of a table carry no tag, so the tag is null there while the rest of the advice
    // stands.
    return Json{{"tag", report.table ? Json(nullptr) : Json(escapeTag(advice.tag))},
                {"offset_s", number(advice.offsetS)},
                {"chrony", advice.chrony},
                {"ntpd", advice.ntpd},
                {"unsynchronised", advice.unsynchronised},
                {"drift_unknown", advice.driftUnknown},
                {"steps", advice.steps},
                {"stretch", Json{{"from_pc", number(advice.stretchFromPc)}, {"to_pc", number(advice.stretchToPc)}}}};
}

} // namespace

std::string jsonReport(const Report& report)
{
    const ClockSummary& fit = report.clock;
    Json out;
    out["input"] = report.table ? "table" : "log";
    out["lines"] = report.lines;
    out["timed_lines"] = report.timedLines;
    out["epochs"] = report.epochs;
    out["epoch_interval_s"] = report.clock.epochIntervalS;
    out["span_s"] = number(report.spanS);
    out["lines_past_epoch_cap"] = report.linesPastEpochCap;
    out["clock"] = clockJson(fit);
    // A table has no sentence types.
    out["sentences"] = report.table ? Json::array() : sentencesJson(report.sentences);
    out["positions"] = report.table ? Json::array() : positionsJson(report.positions);
    // Steps and gaps are written whether or not the fit is valid; without entries they are empty
    // arrays.
    out["steps"] = stepsJson(fit.steps);
    Json gaps = Json::array();
    std::transform(fit.gaps.begin(), fit.gaps.end(), std::back_inserter(gaps), [](const Gap& gap) {
        return Json{{"pc", number(gap.pc)}, {"epochs", gap.epochs}};
    });
    out["gaps"] = gaps;
    Json adev = Json::array();
    std::transform(report.adev.begin(), report.adev.end(), std::back_inserter(adev), [](const AllanPoint& p) {
        return Json{{"tau_s", p.tauS}, {"adev", number(p.adev)}, {"n", p.terms}};
    });
    out["adev"] = adev;
    out["refclock"] = refclockJson(report);
    // Without an indent dump() puts everything on one line and escapes line breaks inside strings.
    // It throws on a string that is not valid UTF-8, so a tag has to pass through escapeTag before
    // it gets here.
    return out.dump() + "\n";
}
