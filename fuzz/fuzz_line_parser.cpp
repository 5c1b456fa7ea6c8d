// The line parser on arbitrary bytes must agree with the C library's sscanf.
#include "log_line_parser.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view line(reinterpret_cast<const char*>(data), size);
    // A line as the reader hands it out: up to and including its line feed.
    if (const std::size_t feed = line.find('\n'); feed != std::string_view::npos) {
        line = line.substr(0, feed + 1);
    }
    SentenceFields fast;
    fast.leadingValue = 1.5;
    fast.hours = 7;
    fast.minutes = 8;
    fast.seconds = 9.25;
    std::memcpy(fast.tag, "$OLD", 5);
    SentenceFields exact = fast;

    parseLogLine(line, fast);
    parseLogLineReference(line, exact);
    if (!sameBits(fast.leadingValue, exact.leadingValue) || std::strcmp(fast.tag, exact.tag) != 0 ||
        fast.hours != exact.hours || fast.minutes != exact.minutes || !sameBits(fast.seconds, exact.seconds) ||
        !sameBits(fast.secondsOfDay, exact.secondsOfDay)) {
        std::abort();
    }
    return 0;
}
