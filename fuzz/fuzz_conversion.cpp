// The whole conversion of an arbitrary log held in a file: it must end at
// the end of the log with exactly one table line per log line.
#include "conversion_pass.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::size_t countLines(const std::string& text)
{
    std::size_t lines = 0;
    for (const char c : text) {
        lines += (c == '\n') ? 1 : 0;
    }
    return lines + ((!text.empty() && text.back() != '\n') ? 1 : 0);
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
    if (end != ConversionEnd::EndOfLog || countLines(tableText) != countLines(content) ||
        (!tableText.empty() && tableText.back() != '\n')) {
        std::abort();
    }
    std::fclose(log);
    std::fclose(table);
    return 0;
}
