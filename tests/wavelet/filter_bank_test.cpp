/*
 * Checks the coefficients that fillFilterBank writes, against each other and against fixed
 * decimals. Each test builds its own FilledBank, so no state passes between them. The first two
 * compare bit patterns, so that a tap off by a single rounding step fails; the third allows small
 * tolerances, since a sum of rounded taps misses its ideal value slightly.
 */
#include "filter_bank.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <span>

#include "filled_bank.h"

namespace hushlet {
namespace {

constexpr std::uint32_t SIGN_BIT = 0x80000000u;

std::uint32_t bitsOf(float value) { return std::bit_cast<std::uint32_t>(value); }

// The synthesis filters are the other band's analysis filters with alternating
// signs, exactly: the bit patterns differ only in the sign bit.
void expectSignAlternated(std::span<const float> recon, std::span<const float> decomp, bool firstFlipped) {
    // The loop indexes decomp by recon's length, so a size mismatch has to leave the helper first.
    ASSERT_EQ(recon.size(), decomp.size());
    for (std::size_t k = 0; k < recon.size(); ++k) {
        // With firstFlipped false, k = 0 gives true == false, so tap 0 keeps its sign and tap 1 is
        // flipped; with true the even taps flip.
        const bool flipped = (k % 2 == 0) == firstFlipped;
        EXPECT_EQ(bitsOf(recon[k]), bitsOf(decomp[k]) ^ (flipped ? SIGN_BIT : 0u)) << "tap " << k;
    }
}

TEST(FilterBank, SynthesisFiltersAreSignAlternatedAnalysisFiltersBitForBit) {
    const FilledBank bank;
    expectSignAlternated(bank.reconLow, bank.decompHigh, false);  // reconLow[k] = (-1)^k decompHigh[k]
    expectSignAlternated(bank.reconHigh, bank.decompLow, true);   // reconHigh[k] = (-1)^(k+1) decompLow[k]
}

TEST(FilterBank, FilledTapsAreSymmetricAndMatchTheirShortestDecimals) {
    const FilledBank bank;
    const float decompLowHalf[] = {0.037828457f, -0.023849465f, -0.1106244f, 0.37740284f, 0.8526987f};
    const float decompHighHalf[] = {-0.06453888f, 0.040689416f, 0.41809228f, -0.7884856f};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(bitsOf(bank.decompLow[k]), bitsOf(decompLowHalf[k])) << "tap " << k;
        EXPECT_EQ(bitsOf(bank.decompLow[8 - k]), bitsOf(decompLowHalf[k])) << "tap " << 8 - k;
    }
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(bitsOf(bank.decompHigh[k]), bitsOf(decompHighHalf[k])) << "tap " << k;
        EXPECT_EQ(bitsOf(bank.decompHigh[6 - k]), bitsOf(decompHighHalf[k])) << "tap " << 6 - k;
    }
}

TEST(FilterBank, LowPassFiltersSumToSqrt2AndHighPassFiltersToZero) {
    const FilledBank bank;
    // The initial value 0.0 is a double, so the taps add up in double precision; 0.0f would round
    // after each addition and eat into the 5e-8 margin.
    const auto sum = [](std::span<const float> taps) { return std::accumulate(taps.begin(), taps.end(), 0.0); };
    EXPECT_NEAR(sum(bank.decompLow), std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(sum(bank.reconLow), std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(sum(bank.decompHigh), 0.0, 5e-8);
    EXPECT_NEAR(sum(bank.reconHigh), 0.0, 5e-8);
}

}  // namespace
}  // namespace hushlet
