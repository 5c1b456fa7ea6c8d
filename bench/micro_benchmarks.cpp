// Each hot path on its own: the line parser, the table formatter and the
// whole line converter, each beside its reference.
#include "convert/line_conversion.h"
#include "parse/log_line_parser.h"
#include "format/table_format.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

const std::vector<std::string>& typicalLines()
{
    static const std::vector<std::string> lines = {
        "1797343331.198977,$GPZDA,140211.00,15,12,2026,00,00*60\r\n",
        "1797343331.219,$GPGGA,140211.00,4807.0381,N,01131.0004,E,1,08,0.9,545.4,M,46.9,M,,*66\n",
        "1797343331.2419 $GNRMC,140211.10,A,4807.0381,N,01131.0004,E,0.02,84.4,151226,,,A*57\r\n",
        "1797343332.18209,$GPZDA,140211.20,15,12,2026,00,00*63\n",
    };
    return lines;
}

template <void (*Parse)(std::string_view, SentenceFields&)>
void parseLines(benchmark::State& state)
{
    const auto& lines = typicalLines();
    SentenceFields fields;
    std::size_t i = 0;
    for (auto _ : state) {
        Parse(lines[i++ % lines.size()], fields);
        benchmark::DoNotOptimize(fields);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(parseLines<parseLogLine>)->Name("parseLogLine");
BENCHMARK(parseLines<parseLogLineReference>)->Name("parseLogLineReference");

template <char* (*Format)(double, char*)>
void formatValues(benchmark::State& state)
{
    const double values[] = {1797343331.198977, 50531.0, 1797343331.2419, 45296.78, 0.1235, 86399.999};
    char text[kMaxFixedValueLength];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Format(values[i++ % std::size(values)], text));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(formatValues<formatFixed3Fast>)->Name("formatFixed3Fast");
BENCHMARK(formatValues<formatFixed3Reference>)->Name("formatFixed3Reference");

// One log line to one table line as the conversion runs it (the common
// shape's path for most lines, the parser and the formatters for the
// rest), and by the reference alone.
struct ConvertLine {
    ConversionState state;
    std::size_t operator()(std::string_view line, char* row) { return convertLine(line, state, row); }
};

struct ConvertLineReference {
    SentenceFields fields;
    std::size_t operator()(std::string_view line, char* row) { return convertLineReference(line, fields, row); }
};

template <typename Converter>
void convertLines(benchmark::State& state)
{
    const auto& lines = typicalLines();
    Converter convert;
    char row[kMaxTableLineLength];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(convert(lines[i++ % lines.size()], row));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(convertLines<ConvertLine>)->Name("convertLine");
BENCHMARK(convertLines<ConvertLineReference>)->Name("convertLineReference");

} // namespace

BENCHMARK_MAIN();
