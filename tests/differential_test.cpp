// The fast paths against the plain ones, over many generated inputs that
// lean towards the cases where they could part ways.
#include "fast_line_scanner.h"
#include "log_line_parser.h"
#include "table_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

// A million of each by default; NMEACLOCK_DIFFERENTIAL_COUNT sets fewer for
// slow (sanitized) builds or more for a long run.
std::size_t sampleCount()
{
    const char* text = std::getenv("NMEACLOCK_DIFFERENTIAL_COUNT");
    return text != nullptr ? static_cast<std::size_t>(std::strtoull(text, nullptr, 10)) : 1'000'000;
}

class LineGenerator {
public:
    explicit LineGenerator(std::uint64_t seed) : random_(seed) {}

    std::string next()
    {
        std::string line = leadingNumber() + separator() + tag() + separator() + timeField() + rest();
        if (chance(5)) {
            line.insert(pick(line.size() + 1), 1, '\0');
        }
        if (chance(5)) {
            line[pick(line.size() + 1) % std::max<std::size_t>(line.size(), 1)] = noiseCharacter();
        }
        const int ending = static_cast<int>(pick(10));
        return line + (ending < 5 ? "\n" : ending < 9 ? "\r\n" : "");
    }

private:
    std::size_t pick(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(random_() % n); }
    bool chance(int percent) { return static_cast<int>(pick(100)) < percent; }
    template <std::size_t N>
    const char* oneOf(const char* const (&options)[N])
    {
        return options[pick(N)];
    }

    std::string digits(std::size_t count)
    {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            text += static_cast<char>('0' + pick(10));
        }
        return text;
    }

    char noiseCharacter()
    {
        static const char kNoise[] = "0123456789.+-eEpPxXinfaINFA ,\t\r\v\f$*#";
        return kNoise[pick(sizeof kNoise - 1)];
    }

    std::string leadingNumber()
    {
        static const char* const kOdd[] = {
            "", "+", "-", ".", ".5", "5.", "-0", "+0.000", "1e5", "1E-3", "1e", "1e+", "2.5e+2x",
            "0x1A", "0x1p-2", "0X.8P1", "0x", "inf", "-INF", "infinity", "nan", "-nan", "nan(12)",
            "100ergs", "$GPZDA", "12.34.56", "00000000000000000000000000001.5", "123456789012345678901234",
            "9007199254740993", "0.1234567890123456789012345"};
        if (chance(20)) {
            return oneOf(kOdd);
        }
        std::string number = chance(10) ? "-" : "";
        number += digits(1 + pick(11));
        if (chance(90)) {
            number += '.';
            number += digits(pick(10));
        }
        return number;
    }

    std::string separator()
    {
        static const char* const kSeparators[] = {",", " ", ", ", "\t", " ,", ",,", "", "\r", "\v"};
        return chance(80) ? "," : oneOf(kSeparators);
    }

    std::string tag()
    {
        static const char* const kTags[] = {"$GPZDA", "$GNZDA", "$GPRMC", "$GPGGA", "$GPGSV", "$GPTXT", "", "$", "*"};
        if (chance(5)) {
            return std::string(1 + pick(3000), 'T');
        }
        return oneOf(kTags);
    }

    std::string timeField()
    {
        static const char* const kOdd[] = {
            "", "12", "1234", "12 34 56", "12\t3456.5", "-12345", "+1+2+3", "12341e", "1234.e", "123456e5",
            "1234inf", "1234nan", "12340x1p3", "1234-.5", "1234+.5", "12345.", "1234.5e1", "12:34:56",
            "ab", "9", "123", "12345", "1234 ", "1234\r", "1234 0x5"};
        if (chance(25)) {
            return oneOf(kOdd);
        }
        std::string time = digits(6);
        if (chance(85)) {
            time += '.';
            time += digits(pick(7));
        }
        return time;
    }

    std::string rest()
    {
        static const char* const kRests[] = {",15,12,2026,00,00*6A", ",A,4807.038,N,01131.000,E*62", "*6A", "",
                                             ",1,08,0.9,545.4,M*47", ",x", " 15 12"};
        return oneOf(kRests);
    }

    std::mt19937_64 random_;
};

SentenceFields randomRecord(std::mt19937_64& random)
{
    SentenceFields fields;
    fields.leadingValue = static_cast<double>(random() % 100000) / 7.0;
    std::snprintf(fields.tag, sizeof fields.tag, "$OLD%u", static_cast<unsigned>(random() % 100));
    fields.hours = static_cast<std::int32_t>(random() % 24);
    fields.minutes = static_cast<std::int32_t>(random() % 60);
    fields.seconds = static_cast<double>(random() % 60000) / 1000.0;
    fields.secondsOfDay = -1.0;
    return fields;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool sameRecord(const SentenceFields& a, const SentenceFields& b)
{
    return sameBits(a.leadingValue, b.leadingValue) && std::strcmp(a.tag, b.tag) == 0 && a.hours == b.hours &&
           a.minutes == b.minutes && sameBits(a.seconds, b.seconds) && sameBits(a.secondsOfDay, b.secondsOfDay);
}

TEST(Differential, FastParseAgreesWithSscanf)
{
    LineGenerator generator(20261215);
    std::mt19937_64 random(7);
    const std::size_t count = sampleCount();
    std::size_t fastHits = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string line = generator.next();
        const SentenceFields before = randomRecord(random);
        SentenceFields fast = before;
        SentenceFields exact = before;
        fastHits += scanLogLineFast(line, fast) ? 1 : 0;
        parseLogLine(line, fast);
        parseLogLineExact(line, exact);
        ASSERT_TRUE(sameRecord(fast, exact)) << "line: \"" << line << "\"";
    }
    // The comparison proves little if the fast path is seldom taken.
    EXPECT_GT(fastHits, count / 3);
}

class ValueGenerator {
public:
    explicit ValueGenerator(std::uint64_t seed) : random_(seed) {}

    double next()
    {
        double value = 0.0;
        switch (random_() % 9) {
        case 0: { // any bit pattern: every exponent, subnormals, inf and nan
            const std::uint64_t bits = random_();
            std::memcpy(&value, &bits, sizeof value);
            break;
        }
        case 1: // near k/10^4 + 5/10^5, where the 17-digit form may carry
        case 2:
            value = nudge(static_cast<double>(random_() % magnitudeLimit()) / 1e4 + 5e-5);
            break;
        case 3: // a PC clock with 3 to 6 decimals, as strtod reads it
            value = decimal(std::to_string(1700000000 + random_() % 100000000), 3 + random_() % 4);
            break;
        case 4: // a time of day, as the parser computes it
            value = static_cast<double>((random_() % 24) * 3600 + (random_() % 60) * 60) +
                    decimal(std::to_string(random_() % 60), random_() % 4);
            break;
        case 5: // the edges of the integer path: tiny, 10^13, powers of ten
            value = nudge(std::ldexp(1.0, -static_cast<int>(random_() % 40)) * static_cast<double>(random_() % 1000));
            break;
        case 6:
            value = nudge(std::pow(10.0, static_cast<double>(random_() % 30) - 8.0));
            break;
        case 7:
            value = nudge(static_cast<double>(random_() % 10000000000000ULL) / 1000.0 + 0.0005);
            break;
        default: { // zeros, the smallest and largest, and the edges of the fast path
            static const double kSpecial[] = {0.0, 5e-324, 2.2250738585072014e-308, 1e-4, 5e-5, 0x1p-28, 0x1p-20,
                                              1e13, 9999999999999.9995, 0x1p53, 1.7976931348623157e308};
            value = nudge(kSpecial[random_() % std::size(kSpecial)]);
            break;
        }
        }
        return (random_() % 4 == 0) ? -value : value;
    }

private:
    std::uint64_t magnitudeLimit()
    {
        static const std::uint64_t kLimits[] = {10, 1000, 100000, 100000000, 1000000000000ULL, 100000000000000000ULL};
        return kLimits[random_() % 6];
    }

    double nudge(double value)
    {
        const int steps = static_cast<int>(random_() % 7) - 3;
        for (int i = 0; i < std::abs(steps); ++i) {
            value = std::nextafter(value, steps > 0 ? INFINITY : -INFINITY);
        }
        return value;
    }

    double decimal(const std::string& whole, std::uint64_t fractionDigits)
    {
        std::string text = whole + ".";
        for (std::uint64_t i = 0; i < fractionDigits; ++i) {
            text += static_cast<char>('0' + random_() % 10);
        }
        return std::strtod(text.c_str(), nullptr);
    }

    std::mt19937_64 random_;
};

TEST(Differential, FastFormatAgreesWithReference)
{
    ValueGenerator generator(15122026);
    const std::size_t count = sampleCount();
    char fast[kMaxFixedValueLength];
    char reference[kMaxFixedValueLength];
    for (std::size_t i = 0; i < count; ++i) {
        const double value = generator.next();
        const std::string fastText(fast, formatFixed3(value, fast));
        const std::string referenceText(reference, formatFixed3Reference(value, reference));
        ASSERT_EQ(fastText, referenceText) << "value: " << std::hexfloat << value;
    }
}

} // namespace
