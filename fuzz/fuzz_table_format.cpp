// The binary value's formatter, on every double, must agree with the
// reference.
#include "format/table_format.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Reads the input's first eight bytes as the bits of a double, so NaNs, infinities and subnormals
// occur too, and aborts where the two texts differ.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Inputs under eight bytes leave the remaining bytes zero.
    double value = 0.0;
    std::memcpy(&value, data, size < sizeof value ? size : sizeof value);
    char fast[kMaxFixedValueLength];
    char reference[kMaxFixedValueLength];
    const char* const fastEnd = formatFixed3Fast(value, fast);
    const char* const referenceEnd = formatFixed3Reference(value, reference);
    const auto length = static_cast<std::size_t>(fastEnd - fast);
    // Lengths go first: memcmp must stay within the bytes both wrote.
    if (length != static_cast<std::size_t>(referenceEnd - reference) || std::memcmp(fast, reference, length) != 0) {
        std::abort();
    }
    return 0;
}
