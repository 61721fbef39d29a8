// The automatic threshold's loops at each level against the portable ones: the
// bins of magnitudes on and beside bin edges, above every bin, NaN and
// infinities; the integer rows' column sums; the count of a row's blocks with
// samples on, beyond and just inside the bounds, or none there; the blocks' sums
// of squares. Lengths run
// from below the narrowest vector to past the widest, so every tail is taken.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "kernel_check.h"

namespace hushlet {
namespace {

// Zero is included so that an empty row is tried too. In the block tests these lengths count
// blocks rather than samples, so the rows there are longer by the block's size.
const std::vector<int> LENGTHS = {0, 1, 3, 4, 5, 8, 15, 16, 17, 31, 32, 33, 48, 65, 130};
constexpr float NAN_VALUE = std::numeric_limits<float>::quiet_NaN();
constexpr float INFINITE = std::numeric_limits<float>::infinity();

using ThresholdKernelCheck = KernelCheck;

// Each row is binned by both tables from the same input into separate planes, and the returned
// flag is compared along with the bins, since a kernel could bin every sample correctly and still
// report a different result.
TEST_P(ThresholdKernelCheck, BinsMatchThePortableOnes) {
    constexpr int LAST_BIN = 1001;
    // The kernels take the reciprocal of the step, here 0.37. The special value 370 is then about
    // 1000 steps, within LAST_BIN, while -371 is about 1002.7 steps and 1e30 far more, both past
    // it.
    const float perStep = 1 / 0.37f;
    // Whole numbers of steps land on bin edges, those beside them either side.
    const auto magnitude = [&](bool rare) {
        // With rare set, eight of the ten kinds pick a special value; without it only eight in 200
        // do, so many rows hold nothing but finite values near edges.
        const int kind = std::uniform_int_distribution<int>(0, rare ? 9 : 199)(random);
        const float specials[] = {0.0f, -0.0f, NAN_VALUE, INFINITE, -INFINITE, 1e30f, 370.0f, -371.0f};
        if (kind < static_cast<int>(std::size(specials))) {
            return specials[kind];
        }
        // Up to 1002 steps are drawn, one more than LAST_BIN, so the limit itself is met from both
        // sides. The product is rounded, so scaling it back may fall just under or over a whole
        // number, and both tables must round it alike.
        const auto edge = static_cast<float>(std::uniform_int_distribution<int>(0, 1002)(random)) * 0.37f;
        // The third choice is negative, so the sign has to be dropped before binning: for an edge
        // of 3 steps it gives a value just beyond -1.11.
        return kind % 3 == 0 ? edge : kind % 3 == 1 ? std::nextafter(edge, 0.0f) : -std::nextafter(edge, 1e9f);
    };
    for (const bool rare : {false, true}) {
        for (const int width : LENGTHS) {
            GuardedPlane<float> row(width, 1, width);
            row.fill([&] { return magnitude(rare); });
            GuardedPlane<std::int32_t> expected(width, 1, width);
            GuardedPlane<std::int32_t> actual(width, 1, width);
            const bool expectedLast =
                portable().threshold->binMagnitudes(row.data(), width, perStep, LAST_BIN, expected.data());
            const bool actualLast =
                checked().threshold->binMagnitudes(row.data(), width, perStep, LAST_BIN, actual.data());
            ASSERT_TRUE(sameBits(expected, actual)) << "width " << width;
            ASSERT_EQ(expectedLast, actualLast) << "width " << width;
        }
    }
}

TEST_P(ThresholdKernelCheck, BlockCountsMatchThePortableOnes) {
    const float low = 16.0f;
    const float high = 235.0f;
    // Most rows keep within the bounds; the others hold a few samples on,
    // beyond and just inside them, and NaN.
    const auto sample = [&](bool clipped) {
        // The nextafter pairs are the closest floats on either side of each bound, so a kernel
        // using < where the portable one uses <= differs on low or high themselves.
        const float specials[] = {low, high, std::nextafter(low, 0.0f), std::nextafter(high, 1e9f),
                                  std::nextafter(low, 1e9f), std::nextafter(high, 0.0f), -INFINITE, INFINITE,
                                  NAN_VALUE};
        // Nine of the 40 kinds are specials, a little under a quarter of the samples in a clipped
        // row. In an unclipped row the same kinds fall through to the ordinary range, which lies
        // strictly inside the bounds.
        const int kind = std::uniform_int_distribution<int>(0, 39)(random);
        if (clipped && kind < static_cast<int>(std::size(specials))) {
            return specials[kind];
        }
        return std::uniform_real_distribution<float>(17.0f, 234.0f)(random);
    };
    for (const bool clipped : {false, true}) {
        for (const int across : LENGTHS) {
            GuardedPlane<float> row(across * NOISE_BLOCK_SAMPLES, 1, across * NOISE_BLOCK_SAMPLES);
            row.fill([&] { return sample(clipped); });
            GuardedPlane<std::uint16_t> expectedCounts(across, 1, across);
            GuardedPlane<float> expectedAbove(across, 1, across);
            GuardedPlane<float> expectedBelow(across, 1, across);
            // The outputs start from arbitrary contents, copied to the checked side before either
            // kernel runs. A kernel that treats what is already there differently from the
            // portable one, say by overwriting instead of adding, therefore shows up.
            expectedCounts.fill(
                [&] { return static_cast<std::uint16_t>(std::uniform_int_distribution<int>(0, 60)(random)); });
            expectedAbove.fill([&] { return std::uniform_real_distribution<float>(0.0f, 900.0f)(random); });
            expectedBelow.fill([&] { return std::uniform_real_distribution<float>(0.0f, 900.0f)(random); });
            GuardedPlane<std::uint16_t> actualCounts = expectedCounts;
            GuardedPlane<float> actualAbove = expectedAbove;
            GuardedPlane<float> actualBelow = expectedBelow;
            portable().threshold->countFloatBlocks(row.data(), across, low, high, expectedCounts.data(),
                                                   expectedAbove.data(), expectedBelow.data());
            checked().threshold->countFloatBlocks(row.data(), across, low, high, actualCounts.data(),
                                                  actualAbove.data(), actualBelow.data());
            ASSERT_TRUE(sameBits(expectedCounts, actualCounts)) << "across " << across;
            ASSERT_TRUE(sameBits(expectedAbove, actualAbove)) << "across " << across;
            ASSERT_TRUE(sameBits(expectedBelow, actualBelow)) << "across " << across;
        }
    }
}

// The integer rows' column sums, at a row of blocks' top and below it, with
// samples at, beyond and beside the bounds and at both ends of the range.
template <class Sample, class Sum, class SumColumns>
void checkColumnSums(std::mt19937& random, int maximum, SumColumns portable, SumColumns checked) {
    const auto lowest = static_cast<Sample>(16);
    // This gives 235 for 8-bit samples and 65515 for a maximum of 65535.
    const auto highest = static_cast<Sample>(maximum - 20);
    for (const int columns : LENGTHS) {
        GuardedPlane<Sample> row(columns, 1, columns);
        // Both bounds with their direct neighbours, and both ends of the range; half of all
        // samples come from this list.
        const int ends[] = {0, 15, 16, 17, maximum - 21, maximum - 20, maximum - 19, maximum};
        row.fill([&] {
            const int kind = std::uniform_int_distribution<int>(0, 15)(random);
            return static_cast<Sample>(kind < 8 ? ends[kind] : std::uniform_int_distribution<int>(0, maximum)(random));
        });
        for (const bool top : {true, false}) {
            GuardedPlane<Sum> expectedSums(columns, 1, columns);
            GuardedPlane<std::uint8_t> expectedClipped(columns, 1, columns);
            // The earlier sum may be as large as seven rows of the maximum would make it. One more
            // row still fits the sum's type: 8 * 255 = 2040 in 16 bits, 8 * 65535 = 524280 in 32.
            expectedSums.fill(
                [&] { return static_cast<Sum>(std::uniform_int_distribution<int>(0, 7 * maximum)(random)); });
            expectedClipped.fill(
                [&] { return static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 7)(random)); });
            GuardedPlane<Sum> actualSums = expectedSums;
            GuardedPlane<std::uint8_t> actualClipped = expectedClipped;
            portable(row.data(), columns, lowest, highest, top, expectedSums.data(), expectedClipped.data());
            checked(row.data(), columns, lowest, highest, top, actualSums.data(), actualClipped.data());
            ASSERT_TRUE(sameBits(expectedSums, actualSums)) << "columns " << columns << ", top " << top;
            ASSERT_TRUE(sameBits(expectedClipped, actualClipped)) << "columns " << columns << ", top " << top;
        }
    }
}

TEST_P(ThresholdKernelCheck, ColumnSumsMatchThePortableOnes) {
    checkColumnSums<std::uint8_t, std::uint16_t>(random, 255, portable().threshold->sumColumns8,
                                                 checked().threshold->sumColumns8);
    // The full 16-bit range brings in samples above 32767, which a signed 16-bit vector comparison
    // would order wrongly against the bounds.
    checkColumnSums<std::uint16_t, std::uint32_t>(random, 65535, portable().threshold->sumColumns16,
                                                  checked().threshold->sumColumns16);
}

TEST_P(ThresholdKernelCheck, BlockSquaresMatchThePortableOnes) {
    // About one coefficient in a hundred is NaN, one minus infinity and one 1e30, whose square is
    // too large for a float and becomes infinity.
    const auto coefficient = [&] {
        const int kind = std::uniform_int_distribution<int>(0, 99)(random);
        return kind == 0 ? NAN_VALUE : kind == 1 ? -INFINITE : kind == 2 ? 1e30f : randomCoefficient(random);
    };
    for (const int across : LENGTHS) {
        // The three extra columns leave room for the band that starts at column 3, and the stride
        // adds five more of padding, so rows do not follow each other directly.
        const int width = across * NOISE_BLOCK + 3;
        const int stride = width + 5;
        GuardedPlane<float> plane(width, NOISE_BLOCK, stride);
        plane.fill(coefficient);
        GuardedPlane<float> expected(across, 1, across);
        expected.fill([&] { return std::uniform_real_distribution<float>(0.0f, 100.0f)(random); });
        GuardedPlane<float> actual = expected;
        portable().threshold->addBandSquares(plane.data(), stride, 3, 0, across, 0.7f, expected.data());
        checked().threshold->addBandSquares(plane.data(), stride, 3, 0, across, 0.7f, actual.data());
        // This has to hold before going on: the second-level call below adds to these same sums,
        // so an earlier difference would be carried into its result.
        ASSERT_TRUE(sameBits(expected, actual)) << "band, across " << across;
        // The second level's three bands, a side of two coefficients a block.
        const float* rowsHigh = plane.data() + 1;
        // The three bands are only offsets into the one random plane: row 0 from column 1, row 2
        // from column 0 and row 2 from column 1. They may overlap because the kernels only read
        // them. The two weights differ, so exchanging them would change the sums.
        const float* columnsHigh = plane.data() + 2 * stride;
        portable().threshold->addSecondLevelSquares(rowsHigh, columnsHigh, columnsHigh + 1, stride, across, 0.3f,
                                                    1.9f, expected.data());
        checked().threshold->addSecondLevelSquares(rowsHigh, columnsHigh, columnsHigh + 1, stride, across, 0.3f,
                                                   1.9f, actual.data());
        ASSERT_TRUE(sameBits(expected, actual)) << "second level, across " << across;
    }
}

// The tests above are parameterised and run only through this line, once for each entry of
// CHECKED_LEVELS.
INSTANTIATE_TEST_SUITE_P(Levels, ThresholdKernelCheck, testing::ValuesIn(CHECKED_LEVELS), levelTestName);

}  // namespace
}  // namespace hushlet
