/*
 * Rounds a double to three decimals on its printed digits: snprintf supplies 17 significant ones,
 * they are looked up by decimal place, and a fourth decimal of 5 or more raises the magnitude.
 * Finite and non-finite values end in the same right-aligning copy, and the line writer chains two
 * values through the returned end pointer.
 */
#include "format/table_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

char* padAndCopy(std::string_view text, char* out)
{
    const auto length = static_cast<int>(text.size());
    for (int i = length; i < kFieldWidth; ++i) {
        *out++ = ' ';
    }
    return std::copy(text.begin(), text.end(), out);
}

} // namespace

char* formatFixed3Reference(double value, char* out)
{
    char printed[40];
    if (!std::isfinite(value)) {
        const int length = std::snprintf(printed, sizeof printed, "%.3f", value);
        return padAndCopy({printed, static_cast<std::size_t>(length)}, out);
    }

    // "-d.dddddddddddddddde+XXX": the 17 significant digits, correctly rounded.
    static_assert(kSignificantDigits == 17);
    const int length = std::snprintf(printed, sizeof printed, "%.16e", value);
    const std::string_view scientific(printed, static_cast<std::size_t>(length));
    const bool negative = scientific.front() == '-';
    const std::string_view mantissa = scientific.substr(negative ? 1 : 0);
    const std::string digits = std::string(mantissa.substr(0, 1)).append(mantissa.substr(2, kSignificantDigits - 1));
    const std::string_view exponentText = mantissa.substr(kSignificantDigits + 2); // after "e"
    int exponent = 0;
    // from_chars rejects a leading '+', so parsing starts past the sign, which is applied
    // afterwards.
    std::from_chars(exponentText.data() + 1, exponentText.data() + exponentText.size(), exponent);
    if (exponentText.front() == '-') {
        exponent = -exponent;
    }

    // Digit of the decimal form at 10^power; zero past the 17th.
    const auto digitAt = [&](int power) {
        const int index = exponent - power;
        return (index >= 0 && index < kSignificantDigits) ? digits[static_cast<std::size_t>(index)] : '0';
    };

    std::string fixedDigits; // integer part and three decimals, no point
    // Starting no lower than 10^0 gives values below 1 their 0 before the point.
    for (int power = std::max(exponent, 0); power >= -3; --power) {
        fixedDigits += digitAt(power);
    }
    // 0.0625 is 6.25e-02, so 10^-4 is index 2, a '5': 0.062 becomes 0.063, where printf's
    // ties-to-even gives 0.062.
    if (digitAt(-4) >= '5') {
        auto i = fixedDigits.size();
        while (i > 0 && fixedDigits[i - 1] == '9') {
            fixedDigits[--i] = '0';
        }
        // Every digit was a 9: for 999.9996, 999999 has become 000000 and gains a 1, giving
        // 1000.000.
        if (i == 0) {
            fixedDigits.insert(0, 1, '1');
        } else {
            ++fixedDigits[i - 1];
        }
    }

    const std::size_t integerLength = fixedDigits.size() - 3;
    // The sign survives rounding to zero: -0.0001 gives -0.000.
    std::string text = negative ? "-" : "";
    text.append(fixedDigits, 0, integerLength);
    text += '.';
    text.append(fixedDigits, integerLength, 3);
    return padAndCopy(text, out);
}

std::size_t formatTableLineReference(double leadingValue, double secondsOfDay, char* out)
{
    char* end = formatFixed3Reference(leadingValue, out);
    *end++ = ' ';
    end = formatFixed3Reference(secondsOfDay, end);
    *end++ = '\n';
    return static_cast<std::size_t>(end - out);
}
