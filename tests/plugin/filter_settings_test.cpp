// The values creation stores in the record, which the filter's output shows only
// indirectly: rescaled threshold, peak, clamp bounds and the level limit.
#include "filter_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace hushlet {
namespace {

// In the order threshold, method, nsteps, percent. Percent and threshold are the fields the scalar
// checks below refuse by name, and the third is the wanted level count.
constexpr ScalarArguments DEFAULTS{2.0f, 2, 6, 85.0f};

// An integer clip of three planes. Tests that need float or RGB samples set isFloat or isRgb
// afterwards. The subsampling values are shifts, so 1 halves the chroma side: an 8x8 clip with 1,
// 1 has 4x4 chroma.
ClipShape yuv(int width, int height, int bits, int subSamplingW, int subSamplingH) {
    return {width, height, true, false, false, bits, subSamplingW, subSamplingH, 3};
}

// Only for settings that must be accepted. A refusal fails the test through EXPECT_EQ, but the
// record is still returned, as ASSERT_EQ can't be used in a function that returns a value.
FilterSettings settle(const ScalarArguments& scalars, const ClipShape& clip, bool p0, bool p1, bool p2) {
    FilterSettings settings{};
    settings.process[0] = p0;
    settings.process[1] = p1;
    settings.process[2] = p2;
    EXPECT_EQ(settleSettings(scalars, clip, settings), nullptr);
    return settings;
}

TEST(PluginSettingsNarrowing, IntegersSaturateAndDoublesRound) {
    // A plain cast would keep the low 32 bits and turn this value into 1, a valid looking
    // argument; saturating keeps it out of range.
    EXPECT_EQ(saturateToInt((std::int64_t{1} << 32) + 1), std::numeric_limits<int>::max());
    EXPECT_EQ(saturateToInt(std::int64_t{1} << 40), std::numeric_limits<int>::max());
    EXPECT_EQ(saturateToInt(-(std::int64_t{1} << 40)), std::numeric_limits<int>::min());
    EXPECT_EQ(saturateToInt(-5), -5);
    // 1e-50 lies below the smallest float above zero, so it rounds to 0, which a check for a
    // threshold greater than 0.0 can then refuse.
    EXPECT_EQ(roundToFloat(1e-50), 0.0f);
    EXPECT_EQ(roundToFloat(0.1), 0.1f);
}

TEST(PluginSettingsScalarChecks, NaNIsRejectedLikeAnOutOfRangeValue) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each comparison with NaN is false, so a check that only asks whether the value is too small
    // or too large would let it through.
    EXPECT_STREQ(checkScalarArguments({nan, 2, 6, 85.0f}), "threshold must be greater than 0.0");
    EXPECT_STREQ(checkScalarArguments({2.0f, 2, 6, nan}),
                 "percent must be between 0.0 and 100.0 (inclusive)");
    // Infinity counts as greater than 0.0, and both ends of the percent range, 0 here and 100
    // below, are accepted.
    EXPECT_EQ(checkScalarArguments({std::numeric_limits<float>::infinity(), 2, 6, 0.0f}), nullptr);
    EXPECT_EQ(checkScalarArguments({2.0f, 0, 1, 100.0f}), nullptr);
}

TEST(PluginSettingsFormatCheck, AcceptsEightToSixteenBitIntegersAndThirtyTwoBitFloats) {
    EXPECT_EQ(checkFormat(yuv(8, 8, 8, 0, 0)), nullptr);
    EXPECT_EQ(checkFormat(yuv(8, 8, 16, 0, 0)), nullptr);
    ClipShape floats = yuv(8, 8, 32, 0, 0);
    floats.isFloat = true;
    EXPECT_EQ(checkFormat(floats), nullptr);

    const char* refused = "only constant format 8-16 bits integer and 32 bits float input supported";
    // The float flag and the depth are judged together: 16 bits pass as integers but not as
    // floats.
    floats.bitsPerSample = 16;
    EXPECT_STREQ(checkFormat(floats), refused);
    EXPECT_STREQ(checkFormat(yuv(8, 8, 17, 0, 0)), refused);
    // Below 8 bits the 16-bit pipeline would read two bytes per one-byte sample.
    EXPECT_STREQ(checkFormat(yuv(8, 8, 7, 0, 0)), refused);
    EXPECT_STREQ(checkFormat(yuv(0, 8, 8, 0, 0)), refused);
    ClipShape variable{};
    variable.width = 8;
    variable.height = 8;
    EXPECT_STREQ(checkFormat(variable), refused);
}

TEST(PluginSettingsSettle, ThresholdIsRescaledToTheSampleRange) {
    EXPECT_EQ(settle(DEFAULTS, yuv(64, 64, 8, 0, 0), true, true, true).threshold, 2.0f);
    const FilterSettings tenBits = settle(DEFAULTS, yuv(64, 64, 10, 0, 0), true, true, true);
    // 2.0 is meant for 8-bit samples, so 10 bits scale it by 1 << 2 to 8, and 16 bits by 1 << 8 to
    // 512.
    EXPECT_EQ(tenBits.threshold, 8.0f);
    EXPECT_EQ(tenBits.peak, 1023);
    const FilterSettings sixteenBits = settle(DEFAULTS, yuv(64, 64, 16, 0, 0), true, true, true);
    EXPECT_EQ(sixteenBits.threshold, 512.0f);
    EXPECT_EQ(sixteenBits.peak, 65535);

    ClipShape floats = yuv(64, 64, 32, 0, 0);
    floats.isFloat = true;
    const float twoOver255 = 2.0f / 255.0f;
    EXPECT_EQ(settle(DEFAULTS, floats, true, true, true).threshold, twoOver255);
}

TEST(PluginSettingsSettle, BoundsAreFullRangeForLumaAndRgbAndCentredForChroma) {
    // The samples are 8-bit integers, yet the float bounds are expected all the same: they depend
    // on the colour family and plane, not on the sample type.
    const FilterSettings yuvBounds = settle(DEFAULTS, yuv(16, 16, 8, 0, 0), true, true, true);
    EXPECT_EQ(yuvBounds.planeMin[0], 0.0f);
    EXPECT_EQ(yuvBounds.planeMax[0], 1.0f);
    for (int plane : {1, 2}) {
        EXPECT_EQ(yuvBounds.planeMin[plane], -0.5f);
        EXPECT_EQ(yuvBounds.planeMax[plane], 0.5f);
    }
    ClipShape rgb = yuv(16, 16, 8, 0, 0);
    rgb.isRgb = true;
    const FilterSettings rgbBounds = settle(DEFAULTS, rgb, true, true, true);
    for (int plane : {0, 1, 2}) {
        EXPECT_EQ(rgbBounds.planeMin[plane], 0.0f);
        EXPECT_EQ(rgbBounds.planeMax[plane], 1.0f);
    }
}

TEST(PluginSettingsSettle, LevelsAreSizedOnChromaWhenChromaIsSelected) {
    const ScalarArguments nine{2.0f, 2, 9, 85.0f};
    // Nine levels are asked for, so the limit shows. Chroma is 320x240: ceil(log2(240)) - 2 = 6.
    // Luma alone has 480 as its smaller side, which gives 7.
    EXPECT_EQ(settle(nine, yuv(640, 480, 8, 1, 1), true, true, true).nsteps, 6);
    EXPECT_EQ(settle(nine, yuv(640, 480, 8, 1, 1), false, false, true).nsteps, 6);
    EXPECT_EQ(settle(nine, yuv(640, 480, 8, 1, 1), true, false, false).nsteps, 7);
    EXPECT_EQ(settle(DEFAULTS, yuv(640, 480, 8, 1, 1), true, false, false).nsteps, 6);
}

TEST(PluginSettingsSettle, PlaneSizesAreCheckedWidthFirst) {
    FilterSettings settings{};
    selectAllPlanes(settings.process);
    // Chroma is 4x4 here, too small both ways, and the width is named. At 10x8 it is 5x4, so only
    // the height fails. The second call reuses the record, so the plane selection must outlast a
    // refusal.
    EXPECT_STREQ(settleSettings(DEFAULTS, yuv(8, 8, 8, 1, 1), settings),
                 "the plane's width must be greater than 4");
    EXPECT_STREQ(settleSettings(DEFAULTS, yuv(10, 8, 8, 1, 1), settings),
                 "the plane's height must be greater than 4");
    EXPECT_EQ(settle(DEFAULTS, yuv(8, 8, 8, 1, 1), true, false, false).nsteps, 1);
}

TEST(PluginSettingsSettle, OnePlaneClipWithSubsamplingKeepsOneLevel) {
    // Halving 5 gives 2, too small for a plane, but a clip of one plane has no chroma to refuse.
    ClipShape gray{5, 5, true, false, false, 8, 1, 1, 1};
    EXPECT_EQ(settle(DEFAULTS, gray, true, true, true).nsteps, 1);
    gray.subSamplingW = 0;
    gray.subSamplingH = 0;
    EXPECT_EQ(settle(DEFAULTS, gray, true, true, true).nsteps, 1);
}

TEST(PluginSettingsLevelLimit, FollowsTheSmallerSideOfTheSizingPlane) {
    struct Case {
        int side;
        int largest;
    };
    // Pairs such as 16 and 17 sit on both sides of a power of two, where the limit steps up. From
    // 16385 on it stays at 13.
    const Case cases[] = {{5, 1},    {8, 1},     {9, 2},      {16, 2},     {17, 3},     {128, 5},
                          {129, 6},  {1024, 8},  {1025, 9},   {16384, 12}, {16385, 13}, {1 << 20, 13}};
    for (const Case& c : cases) {
        EXPECT_EQ(limitLevels(100, c.side, 1 << 20), c.largest) << c.side;
        EXPECT_EQ(limitLevels(100, 1 << 20, c.side), c.largest) << c.side;
        EXPECT_EQ(limitLevels(1, c.side, c.side), 1);
    }
    EXPECT_EQ(limitLevels(std::numeric_limits<int>::max(), 1920, 1080), 9);
}

}  // namespace
}  // namespace hushlet
