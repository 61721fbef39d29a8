// The automatic threshold's parts on pictures of known noise: a plane without
// noise, the least-risk threshold against the true squared error of every rule,
// and the measured factor and rounding that the filter applies to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "automatic_threshold.h"
#include "band_gains.h"
#include "filter_bank.h"
#include "noise_fixture.h"
#include "plane_transform.h"
#include "shrink_rules.h"
#include "threshold_choice.h"

namespace hushlet {
namespace {

using tool::Picture;
using tool::planeAsFloats;
using tool::testing::makeNoisyScene;
using tool::testing::Scene;

// Holds the work memory of chooseThreshold for the length of one test. It is sized once for 256 by
// 192, the largest plane used below, and the 64 by 48 plane of the first test runs in it too.
// Copying is deleted because the destructor releases the memory, and a copy would release it a
// second time.
struct Scratch {
    Scratch() { EXPECT_EQ(allocateThresholdScratch(256, 192, scratch), nullptr); }
    ~Scratch() { releaseThresholdScratch(scratch); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ThresholdScratch scratch;
};

// Rows lie one after another without padding, so the tests pass the width as the stride as well.
// The braces in decomposed rely on the order of the members.
struct Plane {
    std::vector<float> samples;
    int width;
    int height;
};

// Turns plane 0 into floats and transforms them in place, so the result holds coefficients and no
// longer the picture. The line buffers are sized by the longer side, since a plane may be taller
// than it is wide: 256 by 192 gives 288 floats.
Plane decomposed(const Picture& picture, int levels) {
    Plane plane{planeAsFloats(picture, 0), picture.width, picture.height};
    std::vector<float> tempIn(static_cast<std::size_t>(std::max(plane.width, plane.height)) + 32);
    std::vector<float> tempOut(tempIn.size());
    decomposePlane(plane.samples.data(), plane.width, plane.width, plane.height, levels, tempIn.data(),
                   tempOut.data(), FILTER_BANK_TAPS);
    return plane;
}

BandGains gainsOf(int levels) {
    BandGains gains{};
    EXPECT_EQ(computeBandGains(levels, gains), nullptr);
    return gains;
}

// A level of 128 without noise leaves at most the rounding of floats in the detail bands, hence
// bounds near zero in place of equality. The last check is exact: automaticThreshold lifts so
// small a value to MIN_AUTO_THRESHOLD.
TEST(ThresholdNoiseEstimate, AShapeWithoutNoiseHasNoneAndGetsTheLeastThreshold) {
    const Scratch s;
    const Plane plane = decomposed(makeNoisyScene(Scene::FLAT, 8, 64, 48, 0, 1), 3);
    // Comes before the choice and is given this plane's size. The tests below call it once per
    // plane and then choose many times.
    startNoiseBlocks(plane.width, plane.height, s.scratch.noise);
    const ThresholdChoice choice =
        chooseThreshold(PORTABLE_THRESHOLD_KERNELS, plane.samples.data(), plane.width, plane.width, plane.height,
                        gainsOf(3), 2, 85.0f, 1, 1.0, s.scratch);
    EXPECT_LT(choice.sigma, 1e-6);
    EXPECT_LT(choice.threshold, 1e-5);
    EXPECT_EQ(automaticThreshold(choice.threshold, choice.sigma, 2, 85.0f, 2, 1.0f), MIN_AUTO_THRESHOLD);
}

constexpr int WIDTH = 256;
constexpr int HEIGHT = 192;
constexpr int LEVELS = 4;
constexpr double SIGMA = 10;

// The squared error against the clean plane after the filter's own steps.
double trueError(const std::vector<float>& clean, const Plane& noisy, int method, float threshold, float percent) {
    // Works on a copy, because shrinking and reconstruction overwrite the plane and the callers
    // try many thresholds on the same noisy one.
    std::vector<float> plane = noisy.samples;
    if (method == 0) {
        shrinkHard(plane.data(), WIDTH, WIDTH, HEIGHT, threshold, percent);
    } else if (method == 1) {
        shrinkSoft(plane.data(), WIDTH, WIDTH, HEIGHT, LEVELS, threshold, percent);
    } else {
        shrinkGarrote(plane.data(), WIDTH, WIDTH, HEIGHT, threshold, percent);
    }
    std::vector<float> tempIn(WIDTH + 32);
    std::vector<float> tempOut(tempIn.size());
    std::vector<float> temp2(tempIn.size());
    int sizes[4][LEVELS];
    reconstructPlane(plane.data(), WIDTH, WIDTH, HEIGHT, LEVELS, tempIn.data(), tempOut.data(), temp2.data(),
                     sizes[0], sizes[1], sizes[2], sizes[3], FILTER_BANK_TAPS);
    double error = 0;
    for (std::size_t i = 0; i < plane.size(); ++i) {
        const double difference = static_cast<double>(plane[i]) - static_cast<double>(clean[i]);
        error += difference * difference;
    }
    return error;
}

// Without noise any change to integer samples only adds error; what texture and
// edges lend the noise estimate promises less than rounding the change costs.
TEST(ThresholdLeastRisk, LeavesANoiselessIntegerPlaneAsItIsForEveryRule) {
    const Scratch s;
    for (const Scene scene : {Scene::TEXTURED, Scene::DETAILED}) {
        const Plane plane = decomposed(makeNoisyScene(scene, 8, WIDTH, HEIGHT, 0, 1), LEVELS);
        startNoiseBlocks(WIDTH, HEIGHT, s.scratch.noise);
        for (const int method : {0, 1, 2}) {
            for (const float percent : {85.0f, 100.0f}) {
                for (const int shifts : {1, 2}) {
                    const ThresholdChoice choice =
                        chooseThreshold(PORTABLE_THRESHOLD_KERNELS, plane.samples.data(), WIDTH, WIDTH, HEIGHT,
                                        gainsOf(LEVELS), method, percent, shifts, 1.0, s.scratch);
                    // Exactly zero is asked for, since zero means that the plane is left alone;
                    // even a tiny positive threshold would stand for a plane to be filtered.
                    EXPECT_EQ(choice.threshold, 0.0) << "scene " << static_cast<int>(scene) << ", method " << method
                                                     << ", percent " << percent << ", shifts " << shifts
                                                     << ": noise " << choice.sigma;
                }
            }
        }
    }
}

// Within 5 percent of squared error, 0.2 dB: a rule's slope or jump left out of
// the estimate costs 7 to 80 percent here.
TEST(ThresholdLeastRisk, CostsLittleMoreThanTheBestThresholdForEveryRule) {
    const Scratch s;
    const std::vector<float> clean = planeAsFloats(makeNoisyScene(Scene::TEXTURED, 8, WIDTH, HEIGHT, 0, 3), 0);
    // The same scene and size as clean, so the noise is the one difference between the two,
    // together with its rounding to 8 bits and clipping at 0 and 255.
    const Plane noisy = decomposed(makeNoisyScene(Scene::TEXTURED, 8, WIDTH, HEIGHT, SIGMA, 3), LEVELS);
    const BandGains gains = gainsOf(LEVELS);
    startNoiseBlocks(WIDTH, HEIGHT, s.scratch.noise);
    for (const int method : {0, 1, 2}) {
        for (const float percent : {50.0f, 85.0f, 100.0f}) {
            const ThresholdChoice choice =
                chooseThreshold(PORTABLE_THRESHOLD_KERNELS, noisy.samples.data(), WIDTH, WIDTH, HEIGHT, gains, method,
                                percent, 1, 1.0, s.scratch);
            double best = std::numeric_limits<double>::infinity();
            // Tries 2.5, 5, 7.5 and so on up to 60, a quarter to six times the noise. This is the
            // best of the grid alone, so the chosen threshold may fall between two steps and beat
            // it, which the one-sided check allows.
            for (int step = 1; step <= 24; ++step) {
                best = std::min(best, trueError(clean, noisy, method, static_cast<float>(SIGMA * 0.25 * step), percent));
            }
            EXPECT_LE(trueError(clean, noisy, method, static_cast<float>(choice.threshold), percent), 1.05 * best)
                << "method " << method << ", percent " << percent << ": threshold " << choice.threshold;
        }
    }
}

// Texture at the finest scales everywhere lends the noise estimate some of its
// own (13 percent at sigma 2), and the hard rule's gain on leaving the plane
// rests on the noise: counted in full, percent 100 left it 27 percent worse.
TEST(ThresholdLeastRisk, NeverLeavesAFinelyTexturedPlaneWorseThanGivenForEveryRule) {
    const Scratch s;
    const BandGains gains = gainsOf(LEVELS);
    const std::vector<float> clean = planeAsFloats(makeNoisyScene(Scene::FINE_TEXTURE, 8, WIDTH, HEIGHT, 0, 3), 0);
    for (const double sigma : {2.0, 3.0, 5.0}) {
        const Picture given = makeNoisyScene(Scene::FINE_TEXTURE, 8, WIDTH, HEIGHT, sigma, 3);
        const std::vector<float> samples = planeAsFloats(given, 0);
        double givenError = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const double difference = static_cast<double>(samples[i]) - static_cast<double>(clean[i]);
            givenError += difference * difference;
        }
        const Plane noisy = decomposed(given, LEVELS);
        startNoiseBlocks(WIDTH, HEIGHT, s.scratch.noise);
        for (const int method : {0, 1, 2}) {
            for (const float percent : {85.0f, 100.0f}) {
                const ThresholdChoice choice =
                    chooseThreshold(PORTABLE_THRESHOLD_KERNELS, noisy.samples.data(), WIDTH, WIDTH, HEIGHT, gains,
                                    method, percent, 1, 1.0, s.scratch);
                // A threshold of zero stands for a plane left as given, so its error is givenError
                // itself and the check holds with equality; a trip through the transform could add
                // rounding of its own.
                const double error = choice.threshold > 0
                                         ? trueError(clean, noisy, method, static_cast<float>(choice.threshold), percent)
                                         : givenError;
                EXPECT_LE(error, givenError) << "sigma " << sigma << ", method " << method << ", percent " << percent
                                             << ": threshold " << choice.threshold << ", noise " << choice.sigma;
            }
        }
    }
}

TEST(ThresholdAutomatic, ScalesByTheMeasuredFactorAndTheScriptsAndRoundsToHundredths) {
    const double factor = measuredThresholdFactor(2, 85.0, 2, 4.0);
    // Rounding comes last. With a factor of 0.8734, say, the product is 8.734 and the result
    // round(873.4) / 100 = 8.73.
    EXPECT_DOUBLE_EQ(automaticThreshold(10.0, 4.0, 2, 85.0f, 2, 1.0f), std::round(factor * 1000.0) / 100.0);
    // The script's scale goes in before the rounding: 0.8734 with 1.5 gives round(1310.1) / 100 =
    // 13.10, while scaling the rounded 8.73 would give 13.095.
    EXPECT_DOUBLE_EQ(automaticThreshold(10.0, 4.0, 2, 85.0f, 2, 1.5f), std::round(factor * 1500.0) / 100.0);
    // Between the measured strengths the factor runs linearly; below them it stays.
    const double at85 = measuredThresholdFactor(1, 85.0, 1, 4.0);
    const double at100 = measuredThresholdFactor(1, 100.0, 1, 4.0);
    // Guards the next check: were both factors equal, a wrong mixture of them would pass as well.
    EXPECT_NE(at85, at100);
    EXPECT_DOUBLE_EQ(measuredThresholdFactor(1, 92.5, 1, 4.0), (at85 + at100) / 2);
    EXPECT_DOUBLE_EQ(measuredThresholdFactor(1, 10.0, 1, 4.0), at85);
    // A method number beyond the three rules takes the factors of method 2, just as the last
    // branch of trueError does with its rule.
    EXPECT_DOUBLE_EQ(measuredThresholdFactor(7, 85.0, 1, 4.0), measuredThresholdFactor(2, 85.0, 1, 4.0));
}

// Linear in the logarithm, doubling the noise moves the factor alike at every
// noise; a plane without noise takes the lowest level's.
TEST(ThresholdAutomatic, FactorByNoiseRunsWithTheLogarithmBetweenLevelsAndHoldsBeyondThem) {
    const std::array<double, 3> levels = {2.0, 4.0, 16.0};
    const std::array<double, 3> factors = {1.0, 0.9, 0.7};
    // On the logarithmic scale sqrt(8) lies halfway between 2 and 4, giving (1.0 + 0.9) / 2 =
    // 0.95, and 8 lies halfway between 4 and 16, giving 0.8; linear in the noise itself, 8 would
    // give about 0.833. A noise of 0 has no finite logarithm and must still yield the first
    // factor.
    const struct {
        double noise;
        double factor;
    } cases[] = {{0.0, 1.0}, {1.0, 1.0}, {2.0, 1.0}, {std::sqrt(8.0), 0.95}, {4.0, 0.9}, {8.0, 0.8}, {16.0, 0.7},
                 {100.0, 0.7}};
    for (const auto& c : cases)
        EXPECT_NEAR(factorAtNoise(levels, factors, c.noise), c.factor, 1e-12) << "noise " << c.noise;
}

}  // namespace
}  // namespace hushlet
