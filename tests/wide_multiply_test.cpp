// The portable 128-bit type against the compiler's, where there is one.
#include "wide_multiply.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

constexpr std::uint64_t kMax = ~std::uint64_t{0};

// Checked by the compiler on every target, including those with no other
// 128-bit type to compare with.
static_assert(wideMultiplyPortable(kMax, kMax) == Uint128Portable{kMax - 1, 1});
static_assert(wideMultiplyPortable(std::uint64_t{1} << 63, 2) == Uint128Portable{1, 0});
static_assert(wideMultiplyPortable(0xFFFFFFFFu, 0xFFFFFFFFu) == Uint128Portable{0, 0xFFFFFFFE00000001u});
static_assert(wideMultiplyPortable(0x123456789ABCDEF0u, 0x0FEDCBA987654321u) ==
              Uint128Portable{0x0121FA00AD77D742u, 0x2236D88FE5618CF0u});
static_assert(Uint128Portable{0, kMax} + 1 == Uint128Portable{1, 0});
static_assert(Uint128Portable{1, 0} - 1 == Uint128Portable{0, kMax});
static_assert(Uint128Portable{0} - 1 == Uint128Portable{kMax, kMax});
static_assert(((Uint128Portable{1} << 127) >> 127) == Uint128Portable{1});
static_assert((Uint128Portable{1} << 64) == Uint128Portable{1, 0});
static_assert((Uint128Portable{kMax, 0} >> 1) == Uint128Portable{kMax >> 1, std::uint64_t{1} << 63});
static_assert(Uint128Portable{1, 0} > Uint128Portable{0, kMax});
static_assert(static_cast<std::uint64_t>(Uint128Portable{5, 7}) == 7);

#if defined(__SIZEOF_INT128__)

__extension__ typedef unsigned __int128 Native;

Uint128Portable portable(Native value)
{
    return {static_cast<std::uint64_t>(value >> 64), static_cast<std::uint64_t>(value)};
}

Native native(Uint128Portable value)
{
    return static_cast<Native>(value.high) << 64 | value.low;
}

// Mostly random bits, sometimes short values or all ones, where carries go
// furthest.
class WideGenerator {
public:
    std::uint64_t half()
    {
        switch (random_() % 8) {
        case 0:
            return random_() % 65536;
        case 1:
            return kMax - random_() % 65536;
        case 2:
            return random_() >> (random_() % 64);
        default:
            return random_();
        }
    }
    Uint128Portable wide() { return {random_() % 4 == 0 ? 0 : half(), half()}; }
    int shift() { return static_cast<int>(random_() % 128); }

private:
    std::mt19937_64 random_{20261215};
};

TEST(WideMultiply, PortableAgreesWithNativeOverRandomOperands)
{
    WideGenerator generate;
    for (int i = 0; i < 1'000'000; ++i) {
        const std::uint64_t x = generate.half();
        const std::uint64_t y = generate.half();
        ASSERT_EQ(native(wideMultiplyPortable(x, y)), static_cast<Native>(x) * y) << x << " * " << y;

        const Uint128Portable a = generate.wide();
        const Uint128Portable b = generate.wide();
        const int shift = generate.shift();
        ASSERT_EQ(native(a + b), native(a) + native(b));
        ASSERT_EQ(native(a - b), native(a) - native(b));
        ASSERT_EQ(native(a * b), native(a) * native(b));
        ASSERT_EQ(native(a & b), (native(a) & native(b)));
        ASSERT_EQ(native(a << shift), native(a) << shift) << shift;
        ASSERT_EQ(native(a >> shift), native(a) >> shift) << shift;
        ASSERT_EQ(a < b, native(a) < native(b));
        ASSERT_EQ(a == b, native(a) == native(b));
        ASSERT_EQ(portable(native(a)), a);
    }
}

#endif

TEST(WideMultiply, DispatchGivesTheExactProduct)
{
    const Uint128 product = wideMultiply(0x123456789ABCDEF0u, 0x0FEDCBA987654321u);
    EXPECT_EQ(static_cast<std::uint64_t>(product >> 64), 0x0121FA00AD77D742u);
    EXPECT_EQ(static_cast<std::uint64_t>(product), 0x2236D88FE5618CF0u);
}

} // namespace
