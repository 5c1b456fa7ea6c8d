// The rounding rule at its hardest values, each text worked out by hand on
// the exact decimal expansion of the double (rounded to 17 significant
// digits, ties to even, then a fourth decimal of 5 or more raising the
// third), not by the code under test: both formatters, and a whole line
// through the converter with the value typed in front, where the typed
// digits must give way to the binary value wherever they would decide
// otherwise.
#include "convert/line_conversion.h"
#include "format/table_format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct HardCase {
    const char* typed; // read with strtod, as the log line spells it
    std::string text;  // "%12.3f"'s layout, by the rule
};

std::string field(const std::string& text)
{
    return text.size() >= 12 ? text : std::string(12 - text.size(), ' ') + text;
}

std::string withZeros(const char* digits, std::size_t zeros)
{
    return std::string(digits) + std::string(zeros, '0') + ".000";
}

const HardCase kCases[] = {
    // Typed halves whose double lies below or above the half.
    {"9.9995", "9.999"}, // 9.99949999999999938...
    {"-9.9995", "-9.999"},
    {"99.9995", "99.999"},
    {"0.9995", "1.000"},            // raised across a power of ten
    {"999999.9995", "1000000.000"}, // 999999.99950000003...
    {"8589934591.9995", "8589934592.000"},
    {"1.0005", "1.000"},
    {"2.0005", "2.001"},
    {"0.0015", "0.002"},
    {"0.0025", "0.003"},
    {"0.1235", "0.124"}, // printf writes 0.123: its 17 digits are 0.12350000000000000
    {"1797343331.1995", "1797343331.200"},
    {"12345678901.23450", "12345678901.235"},
    // Around the smallest half.
    {"0.0005", "0.001"},
    {"-0.0005", "-0.001"},
    {"0.00049999999999999996", "0.001"}, // the same double
    {"0.0004999999999999999", "0.000"},
    // Zero, subnormals, the smallest normal: their sign kept.
    {"-0.0", "-0.000"},
    {"4.9e-324", "0.000"},
    {"-4.9e-324", "-0.000"},
    {"2.2250738585072014e-308", "0.000"},
    // Ties on the 17th digit, which break to the even digit before the
    // rule looks at the fourth decimal.
    {"100000000000000.125", "100000000000000.120"},
    {"100000000000000.375", "100000000000000.380"},
    {"-100000000000000.125", "-100000000000000.120"},
    {"1000000000000000.25", "1000000000000000.200"},
    {"1000000000000000.75", "1000000000000000.800"},
    // Past the 17 digits: zeros.
    {"999999999999999.9", "999999999999999.880"}, // printf writes .875
    {"9999999999999.9995", "10000000000000.000"},
    {"99999999999999.9995", "100000000000000.000"},
    {"9999999999999999", "10000000000000000.000"},
    {"4503599627370495.5", "4503599627370495.500"},
    {"1e22", "10000000000000000000000.000"},
    {"1e23", "99999999999999992000000.000"}, // printf writes ...91611392.000
    {"1.7976931348623157e308", withZeros("17976931348623157", 292)},
    {"-1.7976931348623157e308", "-" + withZeros("17976931348623157", 292)},
    {"inf", "inf"},
    {"-inf", "-inf"},
    {"nan", "nan"},
    {"-nan", "-nan"},
};

std::string format(char* (*formatter)(double, char*), double value)
{
    char text[kMaxFixedValueLength];
    return {text, formatter(value, text)};
}

TEST(Fixed3HardCases, BothFormatters)
{
    for (const HardCase& c : kCases) {
        SCOPED_TRACE(c.typed);
        const double value = std::strtod(c.typed, nullptr);
        EXPECT_EQ(format(formatFixed3Fast, value), field(c.text));
        EXPECT_EQ(format(formatFixed3Reference, value), field(c.text));
    }
}

// The value typed in front of a time line, in each of the separators and
// the line shapes the converter's fast paths take, and again on the next
// line, which repeats it from the column's kept text.
TEST(Fixed3HardCases, ThroughTheConverter)
{
    const char* const tails[] = {",$GPZDA,120000.00,15,12,2026*60\n", " $GPZDA 120000\n", ",$GPZDALONGTAG,1,2,33\r\n",
                                 ",$GPZDA\n"};
    for (const char* tail : tails) {
        ConversionState state;
        for (const HardCase& c : kCases) {
            SCOPED_TRACE(std::string(c.typed) + tail);
            const std::string line = std::string(c.typed) + tail;
            for (int repeat = 0; repeat < 2; ++repeat) {
                std::string row(kMaxTableLineLength, '\0');
                row.resize(convertLine(repeat == 0 ? line : std::string("$GPGSV,1\n"), state, row.data()));
                ASSERT_GE(row.size(), 14U);
                EXPECT_EQ(row.substr(0, row.size() - 14), field(c.text));
            }
        }
    }
}

} // namespace
