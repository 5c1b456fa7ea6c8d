/*
 * Pins the three-decimal number format and the two-column table row to literal texts. The case
 * table and the row test run the fast and the reference formatter on the same values, so an error
 * common to both still shows, which comparing them with each other would miss. The largest double
 * goes through the fast one alone.
 */
#include "format/table_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using Formatter = char* (*)(double, char*);

std::string format(Formatter formatter, double value)
{
    char text[kMaxFixedValueLength];
    // The formatter returns the end of what it wrote, so the string is built from a pointer pair
    // and needs no terminating NUL.
    return {text, formatter(value, text)};
}

struct FormatCase {
    double value;
    // Expected text with its padding: right-aligned to 12 characters, longer when the number needs
    // more.
    const char* text;
};

// Ties go away from zero: 1.0625 is exact in binary and gives 1.063, where half-to-even would give
// 1.062. A negative value that rounds to zero keeps its sign.
const FormatCase kCases[] = {
    // The 17-digit form decides, not the binary value printf rounds.
    {0.1235, "       0.124"},
    {1.0005, "       1.000"},
    {1.0625, "       1.063"},
    {123.4565, "     123.457"},
    {9.9995, "       9.999"},
    {0.0005, "       0.001"},
    {0.00025, "       0.000"},
    {-1234.5675, "   -1234.568"},
    // Carries through every digit.
    {999999.9995, " 1000000.000"},
    {86399.9995, "   86400.000"},
    // Signs and zeros.
    {0.0, "       0.000"},
    {-0.0, "      -0.000"},
    {-0.0001, "      -0.000"},
    {5e-324, "       0.000"},
    // Typical table values.
    {45296.78, "   45296.780"},
    {1734234567.1235, "1734234567.124"},
    {-99.5, "     -99.500"},
    // Past 17 digits the decimal form is zeros.
    {1e23, "99999999999999992000000.000"},
    {1e13, "10000000000000.000"},
    {123456789012345.67, "123456789012345.670"},
    // Non-finite values as printf writes them.
    {std::numeric_limits<double>::infinity(), "         inf"},
    {-std::numeric_limits<double>::infinity(), "        -inf"},
    {std::numeric_limits<double>::quiet_NaN(), "         nan"},
    {-std::numeric_limits<double>::quiet_NaN(), "        -nan"},
};

TEST(TableFormat, TableOfValues)
{
    for (const FormatCase& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format(formatFixed3Fast, c.value), c.text);
        EXPECT_EQ(format(formatFixed3Reference, c.value), c.text);
    }
}

TEST(TableFormat, LargestValueIsWrittenWhole)
{
    // 17 significant digits and 292 zeros make the 309 integer digits of the largest double.
    const std::string text = std::string("17976931348623157") + std::string(292, '0') + ".000";
    EXPECT_EQ(format(formatFixed3Fast, std::numeric_limits<double>::max()), text);
    EXPECT_EQ(format(formatFixed3Fast, -std::numeric_limits<double>::max()), "-" + text);
    // The extra one is the minus sign.
    EXPECT_LE(text.size() + 1, kMaxFixedValueLength);
}

TEST(TableFormat, TableLineJoinsTwoFieldsWithOneSpace)
{
    const auto fastLine = [](double leadingValue, double secondsOfDay) {
        char line[kMaxTableLineLength];
        return std::string(line, formatTableLineFast(TypedLine{}, leadingValue, secondsOfDay, line));
    };
    const auto referenceLine = [](double leadingValue, double secondsOfDay) {
        char line[kMaxTableLineLength];
        return std::string(line, formatTableLineReference(leadingValue, secondsOfDay, line));
    };
    // 45296.780 has nine characters, so three blanks of padding follow the one separating space.
    EXPECT_EQ(referenceLine(1734234567.123456, 45296.78), "1734234567.123    45296.780\n");
    EXPECT_EQ(fastLine(1734234567.123456, 45296.78), "1734234567.123    45296.780\n");
    EXPECT_EQ(referenceLine(0.0, 0.0), "       0.000        0.000\n");
    EXPECT_EQ(fastLine(0.0, 0.0), "       0.000        0.000\n");
}

} // namespace
