#pragma once

// The random draws the generators of test inputs are made of.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

// How many inputs each differential test draws: a million by default;
// NMEACLOCK_DIFFERENTIAL_COUNT sets fewer for slow (sanitized) builds or
// more for a long run.
inline std::size_t sampleCount()
{
    const char* text = std::getenv("NMEACLOCK_DIFFERENTIAL_COUNT");
    return text != nullptr ? static_cast<std::size_t>(std::strtoull(text, nullptr, 10)) : 1'000'000;
}

class RandomText {
protected:
    explicit RandomText(std::uint64_t seed) : random_(seed) {}

    // 0 to n - 1 (0 for n = 0).
    std::size_t pick(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(random_() % n); }
    bool chance(int percent) { return static_cast<int>(pick(100)) < percent; }
    bool oneIn(std::size_t n) { return pick(n) == 0; }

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

    // Decimals that lean towards the cases where the third decimal's
    // rounding is close: an exact half (a 5 in the fourth place, up to
    // `run` - 1 zeros after it), nines that carry, a 4 and nines just below
    // a half; else up to eight digits.
    std::string roundingDecimals(std::size_t run)
    {
        switch (pick(6)) {
        case 0:
            return digits(3).append("5").append(pick(run), '0');
        case 1:
            return digits(pick(4)).append(pick(run + 1), '9');
        case 2:
            return digits(3).append("4").append(pick(run), '9');
        default:
            return digits(pick(9));
        }
    }

    // Any bit pattern: every exponent, subnormals, infinities and NaNs.
    double anyDouble()
    {
        const std::uint64_t bits = random_();
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // `value` moved by up to three representable doubles either way.
    double nudge(double value)
    {
        const int steps = static_cast<int>(random_() % 7) - 3;
        for (int i = 0; i < std::abs(steps); ++i) {
            value = std::nextafter(value, steps > 0 ? INFINITY : -INFINITY);
        }
        return value;
    }

    std::mt19937_64 random_;
};
