/*
 * Exercises the multi-level transform of a whole plane and the calculation of its band sizes. A
 * plane is transformed in place: each level splits rows and columns, and the next works on the
 * low-low block in the top left corner, so the coarsest block ends up at the origin. PaddedPlane
 * holds the samples with a marked margin, and Workspace lends the filter bank, line buffers and
 * size tables. A round trip calls decompose and then reconstruct with the same nsteps, and
 * reconstruct itself fills the size tables.
 */
#include "plane_transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "filled_bank.h"
#include "level_sizes.h"
#include "line_buffers.h"

namespace hushlet {
namespace {

struct LevelSizeCase {
    std::string name;
    int width;
    int height;
    // Finest level first. Low plus high at a level equals the low size of the level before, or the
    // plane's own size at the first.
    std::vector<int> lowWidths;
    std::vector<int> highWidths;
    std::vector<int> lowHeights;
    std::vector<int> highHeights;
};

class LevelSizes : public testing::TestWithParam<LevelSizeCase> {};

TEST_P(LevelSizes, HalveEachLevelRoundingUpIntoTheLowBand) {
    const LevelSizeCase& c = GetParam();
    // The four tables take their length from lowWidths, so a case whose lists differ in length
    // fails the comparison. A case also needs at least one level, as back() on an empty vector is
    // undefined.
    const int nsteps = static_cast<int>(c.lowWidths.size());
    std::vector<int> lowWidths(c.lowWidths.size()), highWidths(c.lowWidths.size());
    std::vector<int> lowHeights(c.lowWidths.size()), highHeights(c.lowWidths.size());

    fillLevelSizes(c.width, c.height, nsteps, lowWidths.data(), highWidths.data(), lowHeights.data(),
                   highHeights.data());

    EXPECT_EQ(lowWidths, c.lowWidths);
    EXPECT_EQ(highWidths, c.highWidths);
    EXPECT_EQ(lowHeights, c.lowHeights);
    EXPECT_EQ(highHeights, c.highHeights);
    // The last low size is what remains after nsteps halvings, each rounding up: 1080 goes to 540,
    // 270, 135, 68, 34, 17.
    EXPECT_EQ(approximationLength(c.width, nsteps), c.lowWidths.back());
    EXPECT_EQ(approximationLength(c.height, nsteps), c.lowHeights.back());
}

INSTANTIATE_TEST_SUITE_P(Planes, LevelSizes,
                         testing::Values(LevelSizeCase{"FullHd",
                                                       1920,
                                                       1080,
                                                       {960, 480, 240, 120, 60, 30},
                                                       {960, 480, 240, 120, 60, 30},
                                                       {540, 270, 135, 68, 34, 17},
                                                       {540, 270, 135, 67, 34, 17}},
                                         LevelSizeCase{"QuarterHd",
                                                       960,
                                                       540,
                                                       {480, 240, 120, 60, 30, 15},
                                                       {480, 240, 120, 60, 30, 15},
                                                       {270, 135, 68, 34, 17, 9},
                                                       {270, 135, 67, 34, 17, 8}},
                                         LevelSizeCase{"Smallest", 5, 5, {3}, {2}, {3}, {2}}),
                         [](const testing::TestParamInfo<LevelSizeCase>& testInfo) { return testInfo.param.name; });

// A plane whose rows are longer than its width. The samples past the width hold a
// value far outside the samples' range: read into a line it spoils the round trip,
// and any write over it shows.
constexpr float BEYOND_WIDTH = -7777.0f;

struct PaddedPlane {
    PaddedPlane(int w, int h, int s)
        : width(w),
          height(h),
          stride(s),
          samples(static_cast<std::size_t>(s) * static_cast<std::size_t>(h), BEYOND_WIDTH) {}

    float& at(int x, int y) {
        return samples[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(x)];
    }

    // Stops at the first changed sample, though the ASSERT leaves just this function and the
    // calling test goes on. With stride equal to width there is no margin and nothing is checked.
    void expectPaddingUntouched() const {
        for (int y = 0; y < height; ++y) {
            for (int x = width; x < stride; ++x) {
                const float sample = samples[static_cast<std::size_t>(y * stride + x)];
                ASSERT_EQ(sample, BEYOND_WIDTH) << "x " << x << ", y " << y;
            }
        }
    }

    int width;
    int height;
    int stride;
    std::vector<float> samples;
};

// The working set a frame provides, sized for the longest line of the plane.
struct Workspace {
    // Rows and columns share the line buffers, so longestLine must be the larger of width and
    // height. The tables start out as zeros, a size that no band has in these tests, so an entry
    // that reconstruct leaves unfilled shows.
    Workspace(int longestLine, int nsteps)
        : lines(longestLine),
          lowWidths(static_cast<std::size_t>(nsteps)),
          highWidths(static_cast<std::size_t>(nsteps)),
          lowHeights(static_cast<std::size_t>(nsteps)),
          highHeights(static_cast<std::size_t>(nsteps)) {}

    void decompose(PaddedPlane& plane, int nsteps) {
        decomposePlane(plane.samples.data(), plane.stride, plane.width, plane.height, nsteps, lines.tempIn.data(),
                       lines.tempOut.data(), bank.view());
    }
    void reconstruct(PaddedPlane& plane, int nsteps) {
        reconstructPlane(plane.samples.data(), plane.stride, plane.width, plane.height, nsteps, lines.tempIn.data(),
                         lines.tempOut.data(), lines.temp2.data(), lowWidths.data(), highWidths.data(),
                         lowHeights.data(), highHeights.data(), bank.view());
    }

    FilledBank bank;
    LineBuffers lines;
    std::vector<int> lowWidths;
    std::vector<int> highWidths;
    std::vector<int> lowHeights;
    std::vector<int> highHeights;
};

// One level of an impulse at the origin is the outer product of the impulse's
// one-dimensional analyses: exact, and different along the two axes when width
// and height differ.
TEST(PlaneTransform, OneLevelOfAnImpulseIsTheProductOfItsLineAnalyses) {
    // Six entries for the width, five for the height. At the far end of the odd line the mirror
    // brings the impulse back, so (0, 2) holds twice the product found at (2, 0), and swapped axes
    // would fail.
    const std::vector<float> rowAnalysis = {DECOMP_LOW[4],  DECOMP_LOW[2],  DECOMP_LOW[0],
                                            DECOMP_HIGH[2], DECOMP_HIGH[0], 0.0f};
    const std::vector<float> columnAnalysis = {DECOMP_LOW[4], DECOMP_LOW[2], 2 * DECOMP_LOW[0], DECOMP_HIGH[2],
                                               DECOMP_HIGH[0]};
    PaddedPlane plane(6, 5, 9);
    for (int y = 0; y < plane.height; ++y) {
        for (int x = 0; x < plane.width; ++x) {
            plane.at(x, y) = x == 0 && y == 0 ? 1.0f : 0.0f;
        }
    }
    Workspace workspace(6, 1);

    workspace.decompose(plane, 1);

    for (int y = 0; y < plane.height; ++y) {
        for (int x = 0; x < plane.width; ++x) {
            // Exact equality holds because each result is one product of two taps, at most
            // doubled, and doubling such a float does not round. A zero of either sign passes, as
            // EXPECT_EQ compares values and not bits.
            EXPECT_EQ(plane.at(x, y), columnAnalysis[y] * rowAnalysis[x]) << "x " << x << ", y " << y;
        }
    }
    plane.expectPaddingUntouched();
}

// A constant plane gathers everything into the coarsest approximation band, each
// level scaling it by sqrt(2) twice; every detail coefficient stays near zero.
TEST(PlaneTransform, ConstantPlaneConcentratesInTheCoarsestBlock) {
    constexpr float VALUE = 100.0f;
    constexpr int NSTEPS = 3;
    PaddedPlane plane(37, 23, 40);
    for (int y = 0; y < plane.height; ++y) {
        // Fills width samples, not stride, so the margin keeps its marker value.
        std::fill_n(&plane.at(0, y), plane.width, VALUE);
    }
    Workspace workspace(37, NSTEPS);

    workspace.decompose(plane, NSTEPS);

    const int blockWidth = 5;   // 37 -> 19 -> 10 -> 5
    const int blockHeight = 3;  // 23 -> 12 -> 6 -> 3
    // Two factors of sqrt(2) double the value at each level: 100, 200, 400, 800.
    const float approximation = VALUE * 8.0f;
    for (int y = 0; y < plane.height; ++y) {
        for (int x = 0; x < plane.width; ++x) {
            if (x < blockWidth && y < blockHeight) {
                EXPECT_NEAR(plane.at(x, y), approximation, 1e-5f * approximation) << "x " << x << ", y " << y;
            } else {
                EXPECT_LT(std::fabs(plane.at(x, y)), 1e-5f * approximation) << "x " << x << ", y " << y;
            }
        }
    }
    plane.expectPaddingUntouched();
}

struct RoundTripCase {
    int width;
    int height;
    int stride;
    int nsteps;
};

class PlaneRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(PlaneRoundTrip, ReconstructionRestoresThePlaneAndFillsTheTables) {
    const RoundTripCase& c = GetParam();
    PaddedPlane plane(c.width, c.height, c.stride);
    // The seed depends on the size and not on the stride, so the two 5 by 5 cases transform the
    // same samples and differ only in layout.
    std::mt19937 random(static_cast<std::mt19937::result_type>(c.width * 1000 + c.height));
    std::uniform_real_distribution<float> sampleValue(0.0f, 255.0f);
    for (int y = 0; y < plane.height; ++y) {
        for (int x = 0; x < plane.width; ++x) {
            plane.at(x, y) = sampleValue(random);
        }
    }
    const std::vector<float> original = plane.samples;
    Workspace workspace(std::max(c.width, c.height), c.nsteps);

    workspace.decompose(plane, c.nsteps);
    // Checked between the two calls as well, so that a write past the width can be traced to the
    // direction that made it.
    plane.expectPaddingUntouched();
    workspace.reconstruct(plane, c.nsteps);
    plane.expectPaddingUntouched();

    // Each level doubles the coarse coefficients, so a deep pyramid rounds a little
    // more coarsely than a single line does.
    for (int y = 0; y < plane.height; ++y) {
        for (int x = 0; x < plane.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * plane.stride + x);
            ASSERT_NEAR(plane.samples[i], original[i], 1e-3f) << "x " << x << ", y " << y;
        }
    }
    // The expected tables come from fillLevelSizes, whose own results the LevelSizes test compares
    // with written-out numbers.
    std::vector<int> lowWidths(static_cast<std::size_t>(c.nsteps)), highWidths(lowWidths.size());
    std::vector<int> lowHeights(lowWidths.size()), highHeights(lowWidths.size());
    fillLevelSizes(c.width, c.height, c.nsteps, lowWidths.data(), highWidths.data(), lowHeights.data(),
                   highHeights.data());
    EXPECT_EQ(workspace.lowWidths, lowWidths);
    EXPECT_EQ(workspace.highWidths, highWidths);
    EXPECT_EQ(workspace.lowHeights, lowHeights);
    EXPECT_EQ(workspace.highHeights, highHeights);
}

// The level counts go down to lines of 5 samples but not below: 257 rows shrink to 129, 65, 33,
// 17, 9 and 5 before the seventh split gives 3 and 2.
INSTANTIATE_TEST_SUITE_P(Planes, PlaneRoundTrip,
                         testing::Values(RoundTripCase{5, 5, 5, 1}, RoundTripCase{5, 5, 7, 1},
                                         RoundTripCase{6, 9, 8, 1}, RoundTripCase{13, 9, 16, 2},
                                         RoundTripCase{37, 23, 40, 3}, RoundTripCase{64, 48, 64, 4},
                                         RoundTripCase{160, 90, 176, 5}, RoundTripCase{321, 257, 336, 7}),
                         [](const testing::TestParamInfo<RoundTripCase>& testInfo) {
                             const RoundTripCase& c = testInfo.param;
                             // Test names must be unique and are built from letters and digits;
                             // the stride keeps 5x5Stride5Levels1 and 5x5Stride7Levels1 apart.
                             return std::to_string(c.width) + "x" + std::to_string(c.height) + "Stride" +
                                    std::to_string(c.stride) + "Levels" + std::to_string(c.nsteps);
                         });

}  // namespace
}  // namespace hushlet
