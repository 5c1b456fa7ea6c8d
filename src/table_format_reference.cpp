/*
 * Rounds a double on its decimal text: snprintf yields 17 significant digits, which are laid out
 * again as integer part and three decimals, rounded by a hand-made carry and padded on the left.
 * The sign is kept apart, so a small negative value still reads -0.000.
 */
#include "table_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kFieldWidth = 12;
constexpr int kSignificantDigits = 17;

char* padAndCopy(const std::string& text, char* out)
{
    const auto length = static_cast<int>(text.size());
    for (int i = length; i < kFieldWidth; ++i) {
        *out++ = ' ';
    }
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

} // namespace

char* formatFixed3Reference(double value, char* out)
{
    if (!std::isfinite(value)) {
        char text[16];
        std::snprintf(text, sizeof text, "%.3f", value);
        return padAndCopy(text, out);
    }

    // "-d.dddddddddddddddde+XXX": the 17 significant digits, correctly rounded.
    char scientific[40];
    std::snprintf(scientific, sizeof scientific, "%.16e", value);
    const bool negative = scientific[0] == '-';
    const char* mantissa = scientific + (negative ? 1 : 0);
    char digits[kSignificantDigits];
    digits[0] = mantissa[0];
    std::memcpy(digits + 1, mantissa + 2, kSignificantDigits - 1);
    // The e is at index 18 of the mantissa, so atoi starts on the exponent's sign.
    const int exponent = std::atoi(mantissa + kSignificantDigits + 2);

    // Digit of the decimal form at 10^power; zero past the 17th.
    const auto digitAt = [&](int power) {
        const int index = exponent - power;
        return (index >= 0 && index < kSignificantDigits) ? digits[index] : '0';
    };

    std::string fixedDigits; // integer part and three decimals, no point
    // Starting no lower than power 0 gives values below 1 their leading zero: 0.05 has exponent -2
    // and yields 0050.
    for (int power = std::max(exponent, 0); power >= -3; --power) {
        fixedDigits += digitAt(power);
    }
    if (digitAt(-4) >= '5') {
        auto i = fixedDigits.size();
        // The carry turns trailing nines to zeros; if no other digit is left, a 1 goes in front:
        // 9.9996 gives 9999, 0000, then 10000.
        while (i > 0 && fixedDigits[i - 1] == '9') {
            fixedDigits[--i] = '0';
        }
        if (i == 0) {
            fixedDigits.insert(0, 1, '1');
        } else {
            ++fixedDigits[i - 1];
        }
    }

    // Measured after the carry, which may have added a digit.
    const std::size_t integerLength = fixedDigits.size() - 3;
    std::string text = negative ? "-" : "";
    text.append(fixedDigits, 0, integerLength);
    text += '.';
    text.append(fixedDigits, integerLength, 3);
    return padAndCopy(text, out);
}
