#pragma once

// The random draws the generators of test inputs are made of.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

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

    std::mt19937_64 random_;
};
