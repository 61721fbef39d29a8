// The noise estimate on pictures of known noise: flat, textured, finely detailed
// with a few flat patches, and clipped at black and white; a detailed picture
// without noise; planes too small for blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "band_gains.h"
#include "filter_bank.h"
#include "noise_estimate.h"
#include "noise_fixture.h"
#include "plane_transform.h"

namespace hushlet {
namespace {

using tool::Picture;
using tool::testing::makeNoisyScene;
using tool::testing::Scene;

// Whether the rows are counted from their floats or from the picture's own samples.
enum class Counted { FLOATS, SAMPLES };

// As the filter reads a plane: its rows counted, then decomposed; on the 8-bit scale.
double estimateOf(const Picture& picture, int levels, Counted counted = Counted::FLOATS) {
    const int width = picture.width;
    const int height = picture.height;
    std::vector<float> plane = tool::planeAsFloats(picture, 0);
    const std::vector<std::uint16_t> words(plane.begin(), plane.end());
    NoiseScratch scratch;
    EXPECT_EQ(allocateNoiseScratch(width, height, scratch), nullptr);
    startNoiseBlocks(width, height, scratch);
    const auto peak = static_cast<float>((1 << picture.format.bitsPerSample) - 1);
    for (int y = 0; y < height; ++y) {
        const std::ptrdiff_t first = static_cast<std::ptrdiff_t>(y) * width;
        if (counted == Counted::FLOATS) {
            countClippedSamples(PORTABLE_THRESHOLD_KERNELS, plane.data() + first, width, height, y, 0.0f, peak,
                                scratch);
        } else if (picture.format.bitsPerSample == 8) {
            countClippedSamples(PORTABLE_THRESHOLD_KERNELS, picture.samples.data() + first, width, height, y, 0.0f,
                                peak, scratch);
        } else {
            countClippedSamples(PORTABLE_THRESHOLD_KERNELS, words.data() + first, width, height, y, 0.0f, peak,
                                scratch);
        }
    }
    std::vector<float> tempIn(static_cast<std::size_t>(std::max(width, height)) + 32);
    std::vector<float> tempOut(tempIn.size());
    decomposePlane(plane.data(), width, width, height, levels, tempIn.data(), tempOut.data(), FILTER_BANK_TAPS);
    BandGains gains{};
    EXPECT_EQ(computeBandGains(levels, gains), nullptr);
    const double sigma = estimateNoise(PORTABLE_THRESHOLD_KERNELS, plane.data(), width, width, height, gains, scratch);
    releaseNoiseScratch(scratch);
    return sigma / std::ldexp(1.0, picture.format.bitsPerSample - 8);
}

const char* nameOf(Scene scene) {
    switch (scene) {
    case Scene::FLAT:
        return "flat";
    case Scene::TEXTURED:
        return "textured";
    case Scene::DETAILED:
        return "detailed";
    case Scene::FINE_TEXTURE:
        return "fine texture";
    case Scene::CLIPPED:
        return "clipped";
    case Scene::NEAR_BLACK:
        return "near black";
    }
    return "";
}

// The median of the finest diagonal band reads the detail as noise (up to 6x at
// sigma 2) and the clipped half as quiet (0.7x at sigma 20); a low quantile of
// the diagonal band's own blocks reads the fine texture as 1.2x the noise at
// sigma 2, and, from the blocks that no clipped sample touches, the near-black
// picture as 0.77x at sigma 20.
TEST(NoiseEstimate, ReadsGaussianNoiseWithinATenthOverEveryKindOfPicture) {
    for (const Scene scene :
         {Scene::FLAT, Scene::TEXTURED, Scene::DETAILED, Scene::FINE_TEXTURE, Scene::CLIPPED, Scene::NEAR_BLACK}) {
        for (const int bits : {8, 10, 16}) {
            for (const double sigma : {2.0, 3.0, 5.0, 10.0, 20.0}) {
                const double estimate = estimateOf(makeNoisyScene(scene, bits, 256, 192, sigma, 7), 2);
                EXPECT_NEAR(estimate, sigma, 0.1 * sigma) << nameOf(scene) << ", " << bits << " bits, sigma " << sigma;
            }
        }
    }
}

// The fine texture leaves a floor of its own in the diagonal band even where it
// is quietest (0.5 here), which the quantile of the band's own blocks reads as 0.7.
TEST(NoiseEstimate, ADetailedPictureWithoutNoiseIsNotReadAsNoisy) {
    for (const int bits : {8, 16}) {
        EXPECT_LT(estimateOf(makeNoisyScene(Scene::DETAILED, bits, 256, 192, 0, 1), 3), 0.3) << bits << " bits";
        EXPECT_LT(estimateOf(makeNoisyScene(Scene::FINE_TEXTURE, bits, 256, 192, 0, 1), 3), 0.6) << bits << " bits";
    }
}

// A 1080p plane is read one row of blocks in nine (a plane as small as those
// above is read whole): the rows read still hold enough quiet blocks. (The
// scenes whose character hangs on their size are left out: at 1080p the
// textured scene's ramp runs past black and white.)
TEST(NoiseEstimate, AFullHdPlaneReadInPartReadsWithinATenth) {
    for (const Scene scene : {Scene::FLAT, Scene::DETAILED, Scene::FINE_TEXTURE}) {
        for (const double sigma : {2.0, 5.0, 20.0}) {
            const double estimate = estimateOf(makeNoisyScene(scene, 8, 1920, 1080, sigma, 11), 2);
            EXPECT_NEAR(estimate, sigma, 0.1 * sigma) << nameOf(scene) << ", sigma " << sigma;
        }
    }
}

// Integer samples are summed down each column of a row of blocks: the clipped
// scenes, whose blocks' counts and heights over the bounds the estimate reads,
// come out as from their floats, bit for bit.
TEST(NoiseEstimate, IntegerSamplesAreCountedAsTheirFloats) {
    for (const Scene scene : {Scene::CLIPPED, Scene::NEAR_BLACK}) {
        for (const int bits : {8, 16}) {
            for (const double sigma : {5.0, 20.0}) {
                const Picture picture = makeNoisyScene(scene, bits, 256, 192, sigma, 7);
                EXPECT_EQ(estimateOf(picture, 2, Counted::SAMPLES), estimateOf(picture, 2))
                    << nameOf(scene) << ", " << bits << " bits, sigma " << sigma;
            }
        }
    }
}

// Too few blocks for a quantile: the median of the whole band serves.
TEST(NoiseEstimate, PlanesTooSmallForBlocksReadTheWholeBand) {
    for (const double sigma : {5.0, 20.0}) {
        EXPECT_NEAR(estimateOf(makeNoisyScene(Scene::FLAT, 8, 28, 30, sigma, 3), 1), sigma, 0.2 * sigma);
    }
    EXPECT_LT(estimateOf(makeNoisyScene(Scene::FLAT, 8, 6, 5, 0, 3), 1), 1e-6);
}

// Noise that differs with the row's place in an 8-row grid, as in a compressed
// picture's blocks, on a side x side 16-bit plane.
Picture gridNoise(int side) {
    std::mt19937 random(5);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    Picture picture = makeNoisyScene(Scene::FLAT, 16, side, side, 0, 1);
    for (int y = 0; y < side; ++y) {
        const float sigma = y % 8 < 4 ? 2.0f : 8.0f;
        for (int x = 0; x < side; ++x) {
            const auto value = static_cast<std::uint16_t>(std::lround(32768.0f + 256.0f * sigma * noise(random)));
            const std::size_t index = static_cast<std::size_t>(y) * static_cast<std::size_t>(side) +
                                      static_cast<std::size_t>(x);
            picture.samples[2 * index] = static_cast<std::uint8_t>(value & 0xff);
            picture.samples[2 * index + 1] = static_cast<std::uint8_t>(value >> 8);
        }
    }
    return picture;
}

// A large plane is read in rows of blocks spread over it; each block spans the
// whole grid, so it reads what a plane small enough to be read whole does.
TEST(NoiseEstimate, ALargePlaneReadInPartReadsAsAPlaneReadWhole) {
    const double whole = estimateOf(gridNoise(512), 1);
    EXPECT_NEAR(estimateOf(gridNoise(2048), 1), whole, 0.05 * whole);
}

}  // namespace
}  // namespace hushlet
