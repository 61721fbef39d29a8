/*
 * Runs the three shrink rules on planes built in the test and compares the results by exact float
 * equality or bit for bit, with no tolerance. Each call goes through shrink, so one parameterized
 * body can serve rules whose signatures differ, and shrinkDetail narrows that to a single
 * coefficient. One suite varies the coefficient at a fixed threshold and percent; the other varies
 * the rule and covers zeros, NaN, percent 0 and the area visited. Expected values repeat the
 * rules' single-precision operations, so a rewrite of a rule that is only algebraically equal can
 * fail here.
 */
#include "shrink_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace hushlet {
namespace {

enum class Rule { Hard, Soft, Garrote };

std::string nameOf(Rule rule) {
    switch (rule) {
        case Rule::Hard:
            return "Hard";
        case Rule::Soft:
            return "Soft";
        case Rule::Garrote:
            return "Garrote";
    }
    return "";
}

// Only the soft rule takes nsteps: it leaves the coarsest approximation block alone and needs the
// level count to find it. The other two scale small samples there like anywhere else.
void shrink(Rule rule, float* plane, int stride, int width, int height, int nsteps, float threshold, float percent) {
    switch (rule) {
        case Rule::Hard:
            shrinkHard(plane, stride, width, height, threshold, percent);
            break;
        case Rule::Soft:
            shrinkSoft(plane, stride, width, height, nsteps, threshold, percent);
            break;
        case Rule::Garrote:
            shrinkGarrote(plane, stride, width, height, threshold, percent);
            break;
    }
}

// A detail coefficient: in a one-level plane of 2 by 1 only the sample at (0, 0)
// is approximation, so every rule visits the one at (1, 0).
float shrinkDetail(Rule rule, float v, float threshold, float percent) {
    float plane[2] = {0.0f, v};
    shrink(rule, plane, 2, 2, 1, 1, threshold, percent);
    return plane[1];
}

// Parameter list of the ShrinkRule suite: a new rule is tested there only once it is added here as
// well as to both switches.
const Rule ALL_RULES[] = {Rule::Hard, Rule::Soft, Rule::Garrote};

TEST(ShrinkConstants, OneHundredthIsTheNearestFloat) {
    // 0.01 has no exact binary form, so the bits are pinned; a neighbouring float would shift the
    // constants derived from it.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(ONE_HUNDREDTH), 0x3C23D70Au);
}

// At threshold 1 and percent 85 the soft shift and the garrote constant are both
// the product 85 * 0.01, just below 0.85, so the factor is just above 0.15.
constexpr float P85 = 85.0f * ONE_HUNDREDTH;
// A literal 0.15f is a different float from this difference and would fail the exact comparisons.
constexpr float F85 = 1.0f - P85;

// One coefficient with its expected result under each rule. The name becomes part of the test's
// name, so it must be unique and hold only letters, digits or underscores.
struct ValueCase {
    std::string name;
    float v;
    float hard;
    float soft;
    float garrote;
};

class ShrinkAtThresholdOne : public testing::TestWithParam<ValueCase> {};

TEST_P(ShrinkAtThresholdOne, EachRuleGivesItsExactValue) {
    const ValueCase& c = GetParam();
    EXPECT_EQ(shrinkDetail(Rule::Hard, c.v, 1.0f, 85.0f), c.hard);
    EXPECT_EQ(shrinkDetail(Rule::Soft, c.v, 1.0f, 85.0f), c.soft);
    EXPECT_EQ(shrinkDetail(Rule::Garrote, c.v, 1.0f, 85.0f), c.garrote);
}

// For 2, hard keeps 2, soft gives about 2 - 0.85 = 1.15, and garrote about 2 * 3.15 / 4 = 1.575.
// At a magnitude equal to the threshold, soft and garrote give the same value from either branch;
// only hard shows that equality counts as small, since it would otherwise keep -1.
INSTANTIATE_TEST_SUITE_P(Percent85, ShrinkAtThresholdOne,
                         testing::Values(ValueCase{"Small", 0.5f, 0.5f * F85, 0.5f * F85, 0.5f * F85},
                                         ValueCase{"EqualToThresholdInMagnitude", -1.0f, -F85, -F85, -F85},
                                         ValueCase{"Large", 2.0f, 2.0f, 2.0f - P85, 2.0f * ((4.0f - P85) / 4.0f)},
                                         ValueCase{"LargeNegative", -2.0f, -2.0f, -(2.0f - P85),
                                                   -(2.0f * ((4.0f - P85) / 4.0f))}),
                         [](const testing::TestParamInfo<ValueCase>& testInfo) { return testInfo.param.name; });

// At these thresholds another order of the same single-precision operations moves
// the soft shift (2.5) or the garrote constant (5 / 255) by an ulp, which shows in a
// coefficient just above the threshold; so does garrote's quotient formed any other
// way than (m - k) / m.
TEST(ShrinkConstants, AreFormedInTheirFixedOrder) {
    constexpr float PERCENT = 85.0f;
    constexpr float SOFT_THRESHOLD = 2.5f;
    // About 2.75, so the shift of about 2.125 is subtracted and roughly 0.625 remains.
    const float softV = SOFT_THRESHOLD * 1.1f;
    const float softShift = (ONE_HUNDREDTH * SOFT_THRESHOLD) * PERCENT;
    EXPECT_EQ(shrinkDetail(Rule::Soft, softV, SOFT_THRESHOLD, PERCENT), softV - softShift);

    const float garroteThreshold = 5.0f / 255.0f;
    const float garroteV = garroteThreshold * 1.05f;
    // Here the percent is turned into a fraction first, unlike in the soft shift. With the
    // coefficient at 1.05 times the threshold, the factor is about 1 - 0.85 / 1.1025 = 0.23.
    const float garroteK = (garroteThreshold * garroteThreshold) * (PERCENT * ONE_HUNDREDTH);
    const float m = garroteV * garroteV;
    EXPECT_EQ(shrinkDetail(Rule::Garrote, garroteV, garroteThreshold, PERCENT), garroteV * ((m - garroteK) / m));
}

class ShrinkRule : public testing::TestWithParam<Rule> {};

TEST_P(ShrinkRule, KeepsSignedZerosAndNaN) {
    // At percent 100 the factor for small coefficients is 0. Multiplying by it keeps the sign of
    // zero and NaN, while storing a plain zero would lose both.
    for (const float percent : {85.0f, 100.0f}) {
        SCOPED_TRACE(testing::Message() << "percent " << percent);
        const float negativeZero = shrinkDetail(GetParam(), -0.0f, 1.0f, percent);
        EXPECT_EQ(negativeZero, 0.0f);
        // The equality above also holds for positive zero, so the sign needs its own check.
        EXPECT_TRUE(std::signbit(negativeZero));
        const float positiveZero = shrinkDetail(GetParam(), 0.0f, 1.0f, percent);
        EXPECT_EQ(positiveZero, 0.0f);
        EXPECT_FALSE(std::signbit(positiveZero));
        EXPECT_TRUE(std::isnan(shrinkDetail(GetParam(), std::numeric_limits<float>::quiet_NaN(), 1.0f, percent)));
    }
}

TEST_P(ShrinkRule, PercentZeroLeavesThePlaneBitForBit) {
    constexpr int WIDTH = 40;
    constexpr int HEIGHT = 24;
    constexpr float THRESHOLD = 1.0f;
    std::mt19937 random(7);
    // Three times the threshold on either side puts about a third of the samples in the small
    // branch and the rest in the large one; the fixed seed repeats the same plane.
    std::uniform_real_distribution<float> coefficient(-3.0f * THRESHOLD, 3.0f * THRESHOLD);
    std::vector<float> plane(WIDTH * HEIGHT);
    for (float& v : plane) {
        v = coefficient(random);
    }
    // Values a random draw would hardly hit: negative zero, both signs of the exact threshold, and
    // the next float above it, placed last so that the end of the plane is covered too.
    plane[0] = -0.0f;
    plane[1] = THRESHOLD;
    plane[2] = -THRESHOLD;
    plane[WIDTH * HEIGHT - 1] = std::nextafter(THRESHOLD, 2.0f);
    const std::vector<float> before = plane;

    shrink(GetParam(), plane.data(), WIDTH, WIDTH, HEIGHT, 2, THRESHOLD, 0.0f);

    for (std::size_t i = 0; i < plane.size(); ++i) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(plane[i]), std::bit_cast<std::uint32_t>(before[i])) << "element " << i;
    }
}

// Every coefficient is small, so every visited one is scaled, and so would be the
// small value that the samples past the width hold.
TEST_P(ShrinkRule, VisitsTheWholeWidthAndNothingBeyond) {
    constexpr int WIDTH = 1920;
    constexpr int HEIGHT = 1080;
    constexpr int STRIDE = 1936;
    constexpr int NSTEPS = 6;
    // The coarsest block after NSTEPS halvings, each rounded up: 1920 / 64 = 30, and 1080 goes
    // 540, 270, 135, 68, 34, 17. Change these along with the plane's size or NSTEPS.
    constexpr int BLOCK_WIDTH = 30;
    constexpr int BLOCK_HEIGHT = 17;
    constexpr float BEYOND_WIDTH = 0.25f;
    const Rule rule = GetParam();
    std::vector<float> plane(static_cast<std::size_t>(STRIDE) * HEIGHT, BEYOND_WIDTH);
    for (int y = 0; y < HEIGHT; ++y) {
        std::fill_n(plane.begin() + y * STRIDE, WIDTH, 0.5f);
    }

    shrink(rule, plane.data(), STRIDE, WIDTH, HEIGHT, NSTEPS, 1.0f, 85.0f);

    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < STRIDE; ++x) {
            const float v = plane[static_cast<std::size_t>(y * STRIDE + x)];
            if (x >= WIDTH) {
                ASSERT_EQ(v, BEYOND_WIDTH) << "x " << x << ", y " << y;
            } else if (rule == Rule::Soft && x < BLOCK_WIDTH && y < BLOCK_HEIGHT) {
                ASSERT_EQ(v, 0.5f) << "coarsest block changed at x " << x << ", y " << y;
            } else {
                ASSERT_EQ(v, 0.5f * F85) << "x " << x << ", y " << y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllRules, ShrinkRule, testing::ValuesIn(ALL_RULES),
                         [](const testing::TestParamInfo<Rule>& testInfo) { return nameOf(testInfo.param); });

}  // namespace
}  // namespace hushlet
