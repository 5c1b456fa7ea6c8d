/*
 * Checks two 64-by-64-bit multiplications against each other on edge values and random operands,
 * then the portable one against a known product.
 */
#include "format/wide_multiply.h"

#include <gtest/gtest.h>

#include <random>

namespace {

bool sameProduct(WideProduct a, WideProduct b)
{
    return a.high == b.high && a.low == b.low;
}

TEST(WideMultiply, PortablePathAgreesWithTheNativeOne)
{
    const std::uint64_t kEdges[] = {0, 1, 0xFFFFFFFFu, 0x100000000u, ~std::uint64_t{0}, std::uint64_t{1} << 63};
    for (const std::uint64_t a : kEdges) {
        for (const std::uint64_t b : kEdges) {
            EXPECT_TRUE(sameProduct(multiplyWidePortable(a, b), multiplyWide(a, b))) << a << " * " << b;
        }
    }
    std::mt19937_64 random(128);
    for (int i = 0; i < 100000; ++i) {
        // Shifting by 0 to 63 bits mixes short and long operands; a shift of 64 would be
        // undefined.
        const std::uint64_t a = random() >> (random() % 64);
        const std::uint64_t b = random() >> (random() % 64);
        ASSERT_TRUE(sameProduct(multiplyWidePortable(a, b), multiplyWide(a, b))) << a << " * " << b;
    }
    // (2^64 - 1)^2 = 2^128 - 2^65 + 1, so the high half is 2^64 - 2 and the low half 1.
    const WideProduct largest = multiplyWidePortable(~std::uint64_t{0}, ~std::uint64_t{0});
    EXPECT_EQ(largest.high, ~std::uint64_t{0} - 1);
    EXPECT_EQ(largest.low, 1u);
}

} // namespace
