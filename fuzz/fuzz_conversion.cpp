// The whole conversion of an arbitrary log: it must end at the end of the
// log with exactly the table that the plain path gives, line by line through
// sscanf and the reference formatter.
#include "convert/conversion_pass.h"
#include "io/block_source.h"
#include "io/output_sink.h"
#include "reference_table.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// One table file in memory and one sink writing to it, kept from input to
// input and emptied before each: no file system, no file to create and no
// buffer to allocate per input.
OutputSink& emptyTable()
{
    static const int table = ::memfd_create("table", 0);
    static OutputSink sink(table);
    if (table < 0 || sink.failed || ::ftruncate(table, 0) != 0 || ::lseek(table, 0, SEEK_SET) != 0) {
        std::abort();
    }
    sink.used = 0;
    sink.written = 0;
    return sink;
}

// The table as the pass wrote it, in a buffer kept between inputs.
const std::string& tableText(int table)
{
    static std::string text;
    if (!readBack(table, text)) {
        std::abort();
    }
    return text;
}

// The reference formatter's text for `value`. It is a pure function that
// would otherwise take most of a run (snprintf and strings), and the same
// numbers come back line after line and input after input: its results are
// kept in a direct-mapped cache indexed by a hash of the value's bits.
std::string_view referenceField(double value)
{
    struct Entry {
        std::uint64_t bits = 0;
        std::size_t length = 0; // 0: empty
        char text[kMaxFixedValueLength];
    };
    static std::array<Entry, 4096> cache;
    const auto bits = std::bit_cast<std::uint64_t>(value);
    Entry& entry = cache[(bits * 0x9E3779B97F4A7C15U) >> 52U]; // Fibonacci hashing
    if (entry.length == 0 || entry.bits != bits) {
        entry.bits = bits;
        entry.length = static_cast<std::size_t>(formatFixed3Reference(value, entry.text) - entry.text);
    }
    return {entry.text, entry.length};
}

// True if `table` holds, row by row, what the reference parser and the
// reference formatter make of each line of `log`.
bool matchesReference(std::string_view log, std::string_view table)
{
    const auto takeText = [&table](std::string_view text) {
        if (table.substr(0, text.size()) != text) {
            return false;
        }
        table.remove_prefix(text.size());
        return true;
    };
    // The row as formatTableLineReference writes it.
    return forEachReferenceRecord(log,
                                  [&takeText](const SentenceFields& fields) {
                                      return takeText(referenceField(fields.leadingValue)) && takeText(" ") &&
                                             takeText(referenceField(fields.secondsOfDay)) && takeText("\n");
                                  }) &&
           table.empty();
}

} // namespace

// The log comes from memory: no second thread, no file to read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    OutputSink& table = emptyTable();
    MemorySource log(content);
    if (convertLog(log, table) != ConversionEnd::EndOfLog || !matchesReference(content, tableText(table.fd))) {
        std::abort();
    }
    return 0;
}
