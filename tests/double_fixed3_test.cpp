// formatFixed3Fast against the reference on every kind of double: each of
// its paths (below 2^-11, the window from 2^-11 to 2^44, the exact
// expansion, non-finite),
// the edges between them, the values where the rounding rule is closest
// to a decision, and raw bit patterns that reach everything else.
#include "format/table_format.h"
#include "random_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <random>
#include <string>

namespace {

class DoubleGenerator : RandomText {
public:
    explicit DoubleGenerator(std::uint64_t seed) : RandomText(seed) {}

    double next()
    {
        double value = 0.0;
        switch (random_() % 12) {
        case 0: // not nudged, not negated
            return anyDouble();
        case 1: // any exponent, random digits
            value = std::ldexp(static_cast<double>(random_() >> 11), static_cast<int>(random_() % 2200) - 1130);
            break;
        case 2: // a half in the fourth decimal as typed, x.xxx5, of any size
            value = std::strtod((std::to_string(random_() %
                                                pick<std::uint64_t>({10, 100000, 10000000000ULL, 10000000000000ULL})) +
                                 "." + threeDigits() + "5")
                                    .c_str(),
                                nullptr);
            break;
        case 3: // ties of the 17th digit, which lies in the fourth decimal from 10^12 to 10^13
            value = static_cast<double>(1000000000000ULL + random_() % 9000000000000ULL) +
                    static_cast<double>(2 * (random_() % 16) + 1) / 32.0;
            break;
        case 4: // powers of ten and their neighbours
            value = std::pow(10.0, static_cast<double>(random_() % 40) - 20.0) * pick<double>({1, 2, 5, 9});
            break;
        case 5: // just below 10^k - 0.0005, where a raise carries into a new digit
            value = std::pow(10.0, static_cast<double>(random_() % 22) - 3.0) - 0.0005;
            break;
        case 6: // the binary edges of the paths: 2^-11, 2^44, 2^53, 2^64
            value = std::ldexp(1.0, pick<int>({-12, -11, -10, 43, 44, 45, 52, 53, 54, 63, 64, 65})) *
                    (1.0 + static_cast<double>(random_() % 4) / 8.0);
            break;
        case 7: // between 2^44 and 2^64, as a large integer clock reads
            value = static_cast<double>(random_() >> pick<int>({0, 8, 11, 16, 20})) +
                    static_cast<double>(random_() % 1000) / 1000.0;
            break;
        case 8: // tiny and subnormal
            value = std::ldexp(static_cast<double>(random_() >> 11), -static_cast<int>(random_() % 1100) - 20);
            break;
        case 9: // the usual table values
            value = static_cast<double>(random_() % 2000000000000ULL) / pick<double>({1, 1000, 10000, 100000, 1000000});
            break;
        case 10: // the largest doubles
            value = std::numeric_limits<double>::max() / static_cast<double>(1 + random_() % 1000);
            break;
        default: {
            static const double kSpecial[] = {0.0,
                                              std::numeric_limits<double>::denorm_min(),
                                              std::numeric_limits<double>::min(),
                                              std::numeric_limits<double>::max(),
                                              std::numeric_limits<double>::infinity(),
                                              std::numeric_limits<double>::quiet_NaN(),
                                              0.0005,
                                              0.00049999999999999,
                                              9999999999999.9995,
                                              9999999999999.9994,
                                              1e13,
                                              0x1p44};
            value = kSpecial[random_() % std::size(kSpecial)];
            break;
        }
        }
        value = nudge(value);
        return (random_() % 3 == 0) ? -value : value;
    }

private:
    template <typename T>
    T pick(std::initializer_list<T> choices)
    {
        return *(choices.begin() + random_() % choices.size());
    }

    std::string threeDigits()
    {
        const auto n = random_() % 1000;
        return {static_cast<char>('0' + n / 100), static_cast<char>('0' + n / 10 % 10),
                static_cast<char>('0' + n % 10)};
    }
};

std::string format(char* (*formatter)(double, char*), double value)
{
    char text[kMaxFixedValueLength];
    return {text, formatter(value, text)};
}

TEST(DoubleFixed3, FastAgreesWithReferenceOnEveryKindOfDouble)
{
    DoubleGenerator generator(20261216);
    const std::size_t count = sampleCount();
    for (std::size_t i = 0; i < count; ++i) {
        const double value = generator.next();
        ASSERT_EQ(format(formatFixed3Fast, value), format(formatFixed3Reference, value))
            << "value: " << std::hexfloat << value;
    }
}

// Where the fast path's own cases meet, each case checked by hand once.
TEST(DoubleFixed3, EdgesOfThePaths)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        // A tie on the 17th digit (the fourth decimal) breaks to the even
        // digit: 0.03125 keeps its 2, then rounds down; 0.09375 raises its
        // 7, then rounds up as it would anyway.
        {1000000000000.03125, "1000000000000.031"},
        {1000000000000.09375, "1000000000000.094"},
        {-1000000000000.03125, "-1000000000000.031"},
        // From 10^13 the fourth decimal lies past the 17 digits.
        {9999999999999.9995, "10000000000000.000"},
        {10000000000000.0005, "10000000000000.000"},
        {0x1p44, "17592186044416.000"},
        {0x1p53 + 2, "9007199254740994.000"},
        {0x1p64, "18446744073709552000.000"},
        {0x1p-11, "       0.000"},
        {-0x1p-12, "      -0.000"},
        {0.0005, "       0.001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format(formatFixed3Fast, c.value), c.text);
        EXPECT_EQ(format(formatFixed3Reference, c.value), c.text);
    }
}

} // namespace
