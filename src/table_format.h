#pragma once

#include <cstddef>

// Room to give formatFixed3 for one value: -1.8e308 written whole with 3
// decimals, plus a few bytes it may scribble past a short field.
inline constexpr std::size_t kMaxFixedValueLength = 320;
// Two values, the space between them and the line feed.
inline constexpr std::size_t kMaxTableLineLength = 2 * kMaxFixedValueLength + 2;

// Writes `value` with three decimals, right-aligned in 12 characters (wider
// if it needs to be), the way "%12.3f" lays it out. Rounding works on the
// value's 17-significant-digit decimal form: a fourth decimal of 5 or more
// rounds the magnitude up; digits past the 17th are zeros. Non-finite
// values read as printf writes them. Returns the end of what was written
// (at most kMaxFixedValueLength - 4 characters, no terminator); `out` must
// have room for kMaxFixedValueLength.
char* formatFixed3(double value, char* out);

// The same rule, spelled out on the digits of snprintf's "%.16e": slow, and
// the reference that formatFixed3 must always agree with.
char* formatFixed3Reference(double value, char* out);

// "%12.3f %12.3f\n" under the rounding rule above. Returns its length.
std::size_t formatTableLine(double leadingValue, double secondsOfDay, char* out);
