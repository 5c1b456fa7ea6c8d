#pragma once

#include "common/typed_line.h"

#include <cstddef>
#include <cstdint>

// Writes `value` with three decimals, right-aligned in kFieldWidth
// characters (wider if it needs to be), the way "%12.3f" lays it out.
// Rounding works on the value's 17-significant-digit decimal form: a fourth
// decimal of 5 or more rounds the magnitude up; digits past the 17th are
// zeros. Non-finite values read as printf writes them. Each writer returns
// the end of what it wrote (at most kMaxFixedValueLength - 4 characters, no
// terminator); `out` must have room for kMaxFixedValueLength.

inline constexpr int kFieldWidth = 12;
// The digits of the decimal form the rounding reads: "%.16e" gives 17.
inline constexpr int kSignificantDigits = 17;
// -1.8e308 written whole with 3 decimals, plus room a writer may scribble
// on past a short field.
inline constexpr std::size_t kMaxFixedValueLength = 320;
// Two values, the space between them and the line feed.
inline constexpr std::size_t kMaxTableLineLength = 2 * kMaxFixedValueLength + 2;

// Integer arithmetic on the binary value, for every double; the same text
// as formatFixed3Reference.
char* formatFixed3Fast(double value, char* out);

// The rule spelled out on the digits of snprintf's "%.16e": slow, and the
// definition that formatFixed3Fast must always agree with.
char* formatFixed3Reference(double value, char* out);

// The same text from the number's digits as typed, where they provably
// give it; `typed` must be valid and `value` the double it stands for.
// Returns null, having written nothing that counts, for a number it
// declines.
char* formatFixed3TypedFast(const TypedNumber& typed, char* out);

// From the digits as typed where `typed` is valid and they decide, else
// from the binary value: the same text, by the fastest writer that takes
// the value.
inline char* formatFixed3Fast(const TypedNumber& typed, double value, char* out)
{
    char* const end = typed.valid ? formatFixed3TypedFast(typed, out) : nullptr;
    return end != nullptr ? end : formatFixed3Fast(value, out);
}

// A row's second column and the line feed that ends the row, what
// formatTableLineReference writes after the space: `secondsOfDay` by
// formatFixed3Fast above, under its guarantee. Returns the row's end.
inline char* writeSecondColumnFast(const TypedNumber& typed, double secondsOfDay, char* out)
{
    char* const end = formatFixed3Fast(typed, secondsOfDay, out);
    *end = '\n';
    return end + 1;
}

// The table's line from the record's two values, each written by
// formatFixed3Fast above from its digits as typed where `typed` has them,
// else from its binary value.
// Input: any two doubles; each of `typed`'s numbers, where valid, stands
// for the value beside it (as parseLogLineFast fills it).
// Guarantee: the text formatTableLineReference writes for the two values.
// `out` must have room for kMaxTableLineLength; returns the line's length.
inline std::size_t formatTableLineFast(const TypedLine& typed, double leadingValue, double secondsOfDay, char* out)
{
    char* end = formatFixed3Fast(typed.leadingValue, leadingValue, out);
    *end++ = ' ';
    return static_cast<std::size_t>(writeSecondColumnFast(typed.secondsOfDay, secondsOfDay, end) - out);
}

// thousandths / 1000 exactly, with a '-' in front if `negative`: the
// writer behind the fast paths, for values they have already rounded.
// Precondition: thousandths < 10^16.
char* writeFixedThousandths(bool negative, std::uint64_t thousandths, char* out);

// The table's line, the two values joined by a space and ended by a line
// feed, by the reference formatter alone.
std::size_t formatTableLineReference(double leadingValue, double secondsOfDay, char* out);
