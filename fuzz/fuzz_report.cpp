// The report's reading of a log: any bytes, split into lines as the line
// reader splits them, surveyed, analysed and written as text and JSON; on
// every line, the time field's fast check against its reference.
#include "report/output/figures_output.h"
#include "report/output/json_output.h"
#include "report/output/text_output.h"
#include "report/analysis/analyse.h"
#include "report/reading/log_survey.h"
#include "report/reading/time_field.h"
#include "parse/log_line_parser.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

namespace {

void checkTimeField(std::string_view line)
{
    SentenceFields fields;
    fields.hours = std::numeric_limits<std::int32_t>::min();
    fields.minutes = std::numeric_limits<std::int32_t>::min();
    TypedLine typed;
    std::string_view tagRead;
    if (parseLogLineFast(line, fields, typed, tagRead) && !tagRead.empty() &&
        wholeTimeFieldFast(line, tagRead, fields) != wholeTimeFieldReference(line, fields)) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    LogSurveyor surveyor;
    std::uint64_t lines = 0;
    for (std::size_t at = 0; at < input.size();) {
        const std::size_t feed = input.find('\n', at);
        const std::size_t end = feed == std::string_view::npos ? input.size() : feed + 1;
        surveyLine(surveyor, input.substr(at, end - at));
        checkTimeField(input.substr(at, end - at));
        ++lines;
        at = end;
    }
    const Report report = analyseSurvey(finishSurvey(std::move(surveyor)), true);
    if (report.lines != lines) {
        __builtin_trap();
    }
    std::uint64_t counted = 0;
    for (const SentenceStats& s : report.sentences) {
        counted += s.lines;
    }
    if (!report.table && counted != lines) {
        __builtin_trap();
    }
    (void)textReport(report, "fuzz");
    // Must be valid JSON (UTF-8 included), whatever the tags hold.
    (void)nlohmann::json::parse(jsonReport(report));
    // One line of name=value words, numbers without an exponent: gnuplot
    // reads them.
    const std::string figures = figuresLine(report);
    if (figures.empty() || figures.find('\n') != figures.size() - 1) {
        __builtin_trap();
    }
    for (std::size_t at = 0; at < figures.size();) {
        const std::size_t end = figures.find_first_of(" \n", at);
        const std::size_t equals = figures.find('=', at);
        if (equals >= end) {
            __builtin_trap();
        }
        const std::string value = figures.substr(equals + 1, end - equals - 1);
        if (value != "none" && value.find_first_not_of("-0123456789.") != std::string::npos) {
            __builtin_trap();
        }
        at = end + 1;
    }
    return 0;
}
