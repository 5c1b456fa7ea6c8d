// The whole conversion of an arbitrary log: it must end at
// the end of the log with exactly the table that the plain path gives, line
// by line through sscanf and the reference formatter.
#include "convert/conversion_pass.h"
#include "io/block_source.h"
#include "reference_table.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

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
    std::string tableText;
    const bool readable = readBack(table, tableText);
    ::close(table);
    if (!readable || end != ConversionEnd::EndOfLog || tableText != referenceTable(content)) {
        std::abort();
    }
    return 0;
}
