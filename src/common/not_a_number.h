#pragma once

// NAN(n-char-sequence), as the C standard has strtod and "%lf" read it:
// an optional sign, "nan" in any case, then, where '(' follows, letters,
// digits and underscores up to ')'. A conversion takes the longest prefix
// of such a text that fits its width; a prefix that is not a whole one (an
// unclosed "nan(", a character outside the sequence before the ')', or a
// ')' beyond the width) is a matching failure. glibc reads it so from 2.41
// on; 2.36 stopped after "nan" and left "(...)" to the next conversion.
// The line parser reads it here, whatever the C library does, so that a
// log gives the same table everywhere. Used by the line parser and by the
// long-line summary.
//
// The value is glibc's: a quiet NaN with the sign, whose payload is the
// sequence read as strtoull reads it (base 0: 0x hex, 0 octal, else
// decimal; past 64 bits the largest value), where the whole sequence is
// such a number, cut to the 51 bits below the quiet bit.

#include "common/arithmetic.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The sequence between the parentheses, a character at a time, as strtoull
// with base 0 reads it: whether it takes the whole sequence, and its value.
struct NanPayload {
    enum class State : std::uint8_t { empty, zero, zeroX, octal, decimal, hex, other };
    State state = State::empty;
    std::uint64_t value = 0;

    static constexpr int digitValue(char c)
    {
        if (isDigit(c)) {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return 99;
    }

    // strtoull goes on reading digits past 64 bits and gives the largest value.
    constexpr void accumulate(int base, int digit)
    {
        const auto b = static_cast<std::uint64_t>(base);
        const auto d = static_cast<std::uint64_t>(digit);
        value = value > (UINT64_MAX - d) / b ? UINT64_MAX : value * b + d;
    }

    constexpr void add(char c)
    {
        const int digit = digitValue(c);
        switch (state) {
        case State::empty:
            state = c == '0' ? State::zero : digit < 10 ? State::decimal : State::other;
            value = digit < 10 ? static_cast<std::uint64_t>(digit) : 0;
            return;
        case State::zero:
            state = (c == 'x' || c == 'X') ? State::zeroX : digit < 8 ? State::octal : State::other;
            value = digit < 8 ? static_cast<std::uint64_t>(digit) : 0;
            return;
        case State::zeroX: // "0x" needs a hex digit, else strtoull stops after the 0
            state = digit < 16 ? State::hex : State::other;
            value = digit < 16 ? static_cast<std::uint64_t>(digit) : 0;
            return;
        case State::octal:
        case State::decimal:
        case State::hex: {
            const int base = state == State::octal ? 8 : state == State::decimal ? 10 : 16;
            if (digit < base) {
                accumulate(base, digit);
            } else {
                state = State::other;
            }
            return;
        }
        case State::other:
            return;
        }
    }

    // The payload bits: the value where strtoull takes the whole sequence
    // (an empty one gives 0), else none.
    [[nodiscard]] constexpr std::uint64_t bits() const
    {
        const bool whole = state != State::zeroX && state != State::other;
        return whole ? value & kPayloadMask : 0;
    }

    static constexpr std::uint64_t kPayloadMask = kQuietNanBit - 1;
};

constexpr bool isNanSequenceCharacter(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// The quiet NaN with the sign and the payload.
inline double notANumber(bool negative, std::uint64_t payload)
{
    const std::uint64_t sign = negative ? std::uint64_t{1} << 63 : 0;
    constexpr std::uint64_t kQuietNan = (std::uint64_t{kNonFiniteExponent} << kSignificandBits) | kQuietNanBit;
    return std::bit_cast<double>(sign | kQuietNan | payload);
}

struct NanReading {
    enum class Match : std::uint8_t {
        none,     // no [sign]nan here: left to the caller
        word,     // [sign]nan with no '(' after it inside the width
        sequence, // [sign]nan(n-char-sequence)
        failure,  // [sign]nan( not closed inside the width: a matching failure
    };
    Match match = Match::none;
    std::size_t length = 0;
    double value = 0.0;
};

// Reads from `p` on, not at or past `limit` (the end of the text or of the
// conversion's width, whichever comes first).
inline NanReading readNotANumber(const char* p, const char* limit)
{
    const char* q = p;
    bool negative = false;
    if (q < limit && (*q == '+' || *q == '-')) {
        negative = *q == '-';
        ++q;
    }
    for (const char letter : std::string_view("nan")) {
        if (q == limit || (*q | 0x20) != letter) {
            return {};
        }
        ++q;
    }
    if (q == limit || *q != '(') {
        return {NanReading::Match::word, static_cast<std::size_t>(q - p), notANumber(negative, 0)};
    }
    NanPayload payload;
    for (++q; q < limit && isNanSequenceCharacter(*q); ++q) {
        payload.add(*q);
    }
    if (q == limit || *q != ')') {
        return {NanReading::Match::failure, 0, 0.0};
    }
    return {NanReading::Match::sequence, static_cast<std::size_t>(q + 1 - p), notANumber(negative, payload.bits())};
}
