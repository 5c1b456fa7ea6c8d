// The whole conversion of an arbitrary log held in a file: it must end at
// the end of the log with exactly the table that the plain path gives, line
// by line through sscanf and the reference formatter.
#include "convert/conversion_pass.h"
#include "parse/log_line_parser.h"
#include "sentence_fields_testing.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string referenceTable(std::string_view log)
{
    std::string table;
    SentenceFields fields;
    while (!log.empty()) {
        const std::size_t lineFeed = log.find('\n');
        const std::size_t length = lineFeed == std::string_view::npos ? log.size() : lineFeed + 1;
        parseLogLineReference(log.substr(0, length), fields);
        log.remove_prefix(length);
        table += referenceTableLine(fields);
    }
    return table;
}

std::string readAll(std::FILE* file)
{
    std::string text;
    std::rewind(file);
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* log = std::tmpfile();
    std::FILE* table = std::tmpfile();
    if (log == nullptr || table == nullptr) {
        std::abort();
    }
    const std::string content(reinterpret_cast<const char*>(data), size);
    if (std::fwrite(content.data(), 1, content.size(), log) != content.size() || std::fflush(log) != 0) {
        std::abort();
    }
    std::rewind(log);

    const ConversionEnd end = convertLog(::fileno(log), ::fileno(table), -1);
    const std::string tableText = readAll(table);
    if (end != ConversionEnd::EndOfLog || tableText != referenceTable(content)) {
        std::abort();
    }
    std::fclose(log);
    std::fclose(table);
    return 0;
}
