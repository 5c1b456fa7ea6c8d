// The whole conversion of an arbitrary log: it must end at
// the end of the log with exactly the table that the plain path gives, line
// by line through sscanf and the reference formatter.
#include "convert/conversion_pass.h"
#include "io/block_source.h"
#include "parse/log_line_parser.h"
#include "sentence_fields_testing.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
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

// The table as the pass wrote it to `fd`.
std::string readAll(int fd)
{
    std::string text;
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        std::abort();
    }
    char buffer[65536];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

} // namespace

// The log comes from memory and the table goes to a file in memory: no
// file system, no second thread.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const int table = ::memfd_create("table", 0);
    if (table < 0) {
        std::abort();
    }
    MemorySource log(content);
    const ConversionEnd end = convertLog(log, table, -1);
    const std::string tableText = readAll(table);
    ::close(table);
    if (end != ConversionEnd::EndOfLog || tableText != referenceTable(content)) {
        std::abort();
    }
    return 0;
}
