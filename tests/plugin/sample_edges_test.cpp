// The pipelines' last steps on chosen values: the integer store's rounding and
// clamp, the float clamp's handling of NaN, and rows written only up to the width.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "float_clamp.h"
#include "integer_load_store.h"

namespace hushlet {
namespace {

// Lays the vector out as a plane of height 1 whose stride equals its width, so storePlane has no
// padding to skip and the result lines up with values index by index. Sample picks the width of
// the stored integer, peak the largest value it may take.
template <class Sample>
std::vector<Sample> storeRow(const std::vector<float>& values, int peak) {
    std::vector<Sample> row(values.size());
    storePlane(values.data(), static_cast<int>(values.size()), static_cast<int>(values.size()), 1, peak, row.data());
    return row;
}

TEST(PluginSamplesIntegerStore, RoundsHalfUpAndClampsEightBits) {
    // The largest float below 0.5. Adding 0.5f gives a sum halfway between two floats, which
    // rounds to 1.0f, so the expected row has 1 here and not 0. A store that rounds more exactly
    // would fail on this entry.
    const float belowHalf = std::nextafter(0.5f, 0.0f);
    const std::vector<float> values = {-3.2f, -0.6f, 0.4f, 0.5f, belowHalf, 254.5f, 255.4f, 255.5f, 300.0f, -1e30f};
    const std::vector<std::uint8_t> expected = {0, 0, 0, 1, 1, 255, 255, 255, 255, 0};
    EXPECT_EQ(storeRow<std::uint8_t>(values, 255), expected);
}

TEST(PluginSamplesIntegerStore, ClampsToThePeakOfTheDepth) {
    const std::vector<float> tenBits = {1022.4f, 1022.5f, 1023.4f, 1023.5f, 70000.0f};
    EXPECT_EQ(storeRow<std::uint16_t>(tenBits, 1023), (std::vector<std::uint16_t>{1022, 1023, 1023, 1023, 1023}));
    // 65534.5 is exact as a float, so this is a true half and goes up to 65535. The last two
    // entries need the clamp to come before the conversion to an integer, since neither fits in
    // sixteen bits.
    const std::vector<float> sixteenBits = {65534.4f, 65534.5f, 65535.0f, 1e9f, std::numeric_limits<float>::infinity()};
    EXPECT_EQ(storeRow<std::uint16_t>(sixteenBits, 65535),
              (std::vector<std::uint16_t>{65534, 65535, 65535, 65535, 65535}));
}

TEST(PluginSamplesIntegerLoad, TakesStoredValuesUnchanged) {
    // 1500 and 65535 are beyond a ten-bit peak of 1023, and loadPlane takes no peak: the values
    // must come through unclamped.
    const std::vector<std::uint16_t> tenBitsOverPeak = {0, 1023, 1500, 65535};
    std::vector<float> block(tenBitsOverPeak.size());
    loadPlane(tenBitsOverPeak.data(), 4, 4, 1, block.data());
    EXPECT_EQ(block, (std::vector<float>{0.0f, 1023.0f, 1500.0f, 65535.0f}));
}

// Widths that are not multiples of a vector's length, in rows padded to a stride.
TEST(PluginSamplesIntegerLoadStore, TouchOnlyTheFirstWidthSamplesOfEachRow) {
    // 17 and 33 are one more than 16 and 32, so a single sample is left after blocks of those
    // lengths; 5 is shorter than either.
    for (const int width : {5, 17, 33}) {
        const int stride = width + 7;
        const int height = 3;
        std::vector<std::uint8_t> source(static_cast<std::size_t>(stride * height));
        for (std::size_t i = 0; i < source.size(); ++i) {
            // The product wraps at 256, so neighbouring samples differ and a shifted or repeated
            // column shows up.
            source[i] = static_cast<std::uint8_t>(i * 7);
        }
        // No loaded byte can be negative, so a -7 still standing in the padding proves that the
        // load did not write there.
        std::vector<float> block(source.size(), -7.0f);
        loadPlane(source.data(), stride, width, height, block.data());
        std::vector<std::uint8_t> destination(source.size(), 0xAB);
        storePlane(block.data(), stride, width, height, 255, destination.data());
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < stride; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * stride + x);
                if (x < width) {
                    EXPECT_EQ(destination[i], source[i]) << width << " " << x << "," << y;
                } else {
                    EXPECT_EQ(block[i], -7.0f) << width << " " << x << "," << y;
                    EXPECT_EQ(destination[i], 0xAB) << width << " " << x << "," << y;
                }
            }
        }
    }
}

TEST(PluginSamplesFloatClamp, BoundsEverySampleAndTurnsNaNIntoTheLowerBound) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The ninth element lies outside the width of 8 passed below, so 9.0 must survive although it
    // is above the upper bound. A NaN left in the row would fail the comparison, as it equals
    // nothing.
    std::vector<float> row = {nan, -inf, -0.7f, -0.5f, 0.25f, 0.5f, 0.7f, inf, 9.0f};
    clampPlane(row.data(), 8, 8, 1, -0.5f, 0.5f);
    EXPECT_EQ(row, (std::vector<float>{-0.5f, -0.5f, -0.5f, -0.5f, 0.25f, 0.5f, 0.5f, 0.5f, 9.0f}));
}

}  // namespace
}  // namespace hushlet
