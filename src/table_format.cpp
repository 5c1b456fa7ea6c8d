#include "table_format.h"
#include "wide_multiply.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kFieldWidth = 12;

using u128 = Uint128;

constexpr std::uint64_t kPowersOfTen[] = {
    1ULL,           10ULL,           100ULL,           1000ULL,           10000ULL,
    100000ULL,      1000000ULL,      10000000ULL,      100000000ULL,      1000000000ULL,
    10000000000ULL, 100000000000ULL, 1000000000000ULL, 10000000000000ULL, 100000000000000ULL,
    1000000000000000ULL, 10000000000000000ULL, 100000000000000000ULL, 1000000000000000000ULL};

int countDigits(std::uint64_t n)
{
    // log10 from the bit length, then one correction.
    const int guess = static_cast<int>(std::bit_width(n | 1) * 1233 >> 12);
    return guess + (n >= kPowersOfTen[guess] ? 1 : 0);
}

constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";

// The writers below fill the text from right to left: each puts its digits
// just before `cursor` and moves it back over them.
void prependDigit(char*& cursor, std::uint32_t digit)
{
    *--cursor = static_cast<char>('0' + digit);
}

void prependTwoDigits(char*& cursor, std::uint32_t pair)
{
    cursor -= 2;
    std::memcpy(cursor, &kDigitPairs[std::size_t{2} * pair], 2);
}

// n < 10^4, zeros in front.
void prependFourDigits(char*& cursor, std::uint32_t n)
{
    prependTwoDigits(cursor, n % 100);
    prependTwoDigits(cursor, n / 100);
}

// No zeros in front; at least one digit.
void prependWholeNumber(char*& cursor, std::uint64_t n)
{
    // Eight digits at a time in 32-bit pieces: short chains of cheap divisions.
    while (n >= 100000000) {
        const auto low = static_cast<std::uint32_t>(n % 100000000);
        n /= 100000000;
        prependFourDigits(cursor, low % 10000);
        prependFourDigits(cursor, low / 10000);
    }
    auto rest = static_cast<std::uint32_t>(n);
    while (rest >= 100) {
        prependTwoDigits(cursor, rest % 100);
        rest /= 100;
    }
    if (rest >= 10) {
        prependTwoDigits(cursor, rest);
    } else {
        prependDigit(cursor, rest);
    }
}

// Writes straight into place: no staging buffer, no variable-length copies
// on the hot path.
char* writeFixedInteger(bool negative, std::uint64_t thousandths, char* out)
{
    const int digits = std::max(countDigits(thousandths), 4); // at least "0.000"
    const int length = digits + 1 + (negative ? 1 : 0);
    static_assert(kFieldWidth <= 16);
    std::memset(out, ' ', 16); // room is reserved past any field
    char* const end = out + std::max(length, kFieldWidth);

    const auto fraction = static_cast<std::uint32_t>(thousandths % 1000);
    char* cursor = end;
    prependDigit(cursor, fraction % 10);
    prependTwoDigits(cursor, fraction / 10);
    *--cursor = '.';
    prependWholeNumber(cursor, thousandths / 1000);
    if (negative) {
        *--cursor = '-';
    }
    return end;
}

// Exact integer arithmetic for |value| in [10^-4, 10^13), where the fourth
// decimal lies within the 17 significant digits. value * 10^4 splits into a
// whole part and an exact binary fraction. The 17-digit form rounds value
// to a multiple of 10^(k-17), k being the number of digits before the
// point; that changes the fourth decimal only when value lies within half
// such a unit below the next multiple of 10^-4, and then the form is that
// multiple exactly.
bool tryFormatFixed3Fast(double value, char*& out)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const auto biasedExponent = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);

    if (biasedExponent == 0 && fraction == 0) {
        out = writeFixedInteger(negative, 0, out);
        return true;
    }
    const int shift = 1075 - biasedExponent; // value = m * 2^-shift
    if (biasedExponent == 0 || shift < 9 || shift > 72) {
        return false;
    }
    const std::uint64_t m = fraction | (std::uint64_t{1} << 52);
    const u128 scaled = static_cast<u128>(m) * 10000;
    const u128 one = static_cast<u128>(1) << shift;
    auto tenThousandths = static_cast<std::uint64_t>(scaled >> shift);
    const u128 remainder = scaled & (one - 1);
    if (tenThousandths == 0 || tenThousandths >= kPowersOfTen[17]) {
        return false;
    }
    const u128 distance = one - remainder; // below the next multiple of 10^-4
    // Half a unit of the 17th digit is at most half a 10^-4 step, so only a
    // value in the upper half of its step can be that close.
    if (remainder != 0 && distance < (one >> 1)) {
        const int integerDigits = countDigits(tenThousandths) - 4; // -3 .. 13
        // Is the distance below half a unit of the 17th digit?
        const u128 twiceDistanceInUnits = distance * 2 * kPowersOfTen[13 - integerDigits];
        if (twiceDistanceInUnits == one) {
            return false; // a tie cannot happen here; leave any doubt to the reference
        }
        tenThousandths += twiceDistanceInUnits < one ? 1 : 0;
    }
    const std::uint64_t fourthDecimal = tenThousandths % 10;
    const std::uint64_t thousandths = tenThousandths / 10 + (fourthDecimal >= 5 ? 1 : 0);
    out = writeFixedInteger(negative, thousandths, out);
    return true;
}

} // namespace

char* formatFixed3(double value, char* out)
{
    char* end = out;
    if (tryFormatFixed3Fast(value, end)) {
        return end;
    }
    return formatFixed3Reference(value, out);
}

std::size_t formatTableLine(double leadingValue, double secondsOfDay, char* out)
{
    char* end = formatFixed3(leadingValue, out);
    *end++ = ' ';
    end = formatFixed3(secondsOfDay, end);
    *end++ = '\n';
    return static_cast<std::size_t>(end - out);
}
