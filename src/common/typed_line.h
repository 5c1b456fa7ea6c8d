#pragma once

#include <cstdint>

// A number as the log line spells it: [-]digits[.digits], at most 19
// digits, no exponent. Lets the table line be written from the typed digits
// where that provably gives the text the binary value gives.
struct TypedNumber {
    bool valid = false;
    bool negative = false;
    std::uint64_t digits = 0; // all digits as one integer
    int fractionDigits = 0;
    // The text itself, sign first, with 16 bytes readable from it; null
    // when the number was built from parts (a time of day) or sits too close
    // to the end of the line.
    const char* text = nullptr;
    int integerDigits = 0;
};

// The two values of a table line, as typed, beside the record's doubles.
struct TypedLine {
    TypedNumber leadingValue;
    // hours * 3600 + minutes * 60 + seconds, summed on the digits: only
    // when all three are non-negative, the case where the binary sum rounds
    // to the same three decimals.
    TypedNumber secondsOfDay;
};
