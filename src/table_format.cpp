#include "table_format.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int kFieldWidth = 12;

// GCC and Clang both have it; __extension__ keeps -Wpedantic quiet.
__extension__ typedef unsigned __int128 u128;

// 10^(13 - k) for k = 0..13.
constexpr std::uint64_t kPowersOfTen[] = {
    10000000000000, 1000000000000, 100000000000, 10000000000, 1000000000,
    100000000,      10000000,      1000000,      100000,      10000,
    1000,           100,           10,           1};

int countDigits(std::uint64_t n)
{
    int count = 1;
    while (n >= 10) {
        n /= 10;
        ++count;
    }
    return count;
}

char* writeFixedInteger(bool negative, std::uint64_t thousandths, char* out)
{
    char text[32];
    char* const textEnd = text + sizeof text;
    char* t = textEnd;
    for (int i = 0; i < 3; ++i) {
        *--t = static_cast<char>('0' + thousandths % 10);
        thousandths /= 10;
    }
    *--t = '.';
    do {
        *--t = static_cast<char>('0' + thousandths % 10);
        thousandths /= 10;
    } while (thousandths != 0);
    if (negative) {
        *--t = '-';
    }
    const auto length = static_cast<int>(textEnd - t);
    for (int i = length; i < kFieldWidth; ++i) {
        *out++ = ' ';
    }
    std::memcpy(out, t, static_cast<std::size_t>(length));
    return out + length;
}

// Exact integer arithmetic for |value| in [2^-28, 10^13): there the fourth
// decimal lies within the 17 significant digits, and value * 10^4 splits
// into a whole part and an exact binary fraction. The 17-digit rounding can
// only change the fourth decimal by carrying into it from just below the
// next multiple of 10^-4; that case goes to the reference.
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
    if (biasedExponent == 0 || shift < 9 || shift > 80) {
        return false;
    }
    const std::uint64_t m = fraction | (std::uint64_t{1} << 52);
    const u128 scaled = static_cast<u128>(m) * 10000;
    const u128 one = static_cast<u128>(1) << shift;
    const auto tenThousandths = static_cast<std::uint64_t>(scaled >> shift);
    const u128 remainder = scaled & (one - 1);

    const std::uint64_t integerPart = tenThousandths / 10000;
    if (integerPart >= kPowersOfTen[0]) {
        return false;
    }
    // Within 10^(k-17) of the next multiple of 10^-4, with k integer digits:
    // the 17-digit form may round up onto it.
    const int integerDigits = countDigits(integerPart);
    if (remainder != 0 && (one - remainder) * kPowersOfTen[integerDigits] < one) {
        return false;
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
