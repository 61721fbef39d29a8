/*
 * Checks the tool's noise estimate, given on the 8-bit scale whatever the picture's depth, against
 * Gaussian noise of known deviation, and its zero or near-zero result where there is nothing to
 * measure.
 */
#include <gtest/gtest.h>

#include "noise_estimate.h"
#include "noise_fixture.h"

namespace hushlet::tool {
namespace {

using namespace testing;

TEST(ToolNoiseEstimate, FindsTheDeviationOfGaussianNoiseOverFlatAndTexturedPictures) {
    for (const Scene scene : {Scene::FLAT, Scene::TEXTURED}) {
        for (const int bits : {8, 10, 16}) {
            for (const double sigma : {2.0, 5.0, 10.0, 20.0}) {
                const Picture picture = makeNoisyScene(scene, bits, 256, 192, sigma, 7);
                const double estimate = estimatePictureNoise(picture, {0}).front();
                EXPECT_NEAR(estimate, sigma, 0.1 * sigma)
                    << (scene == Scene::FLAT ? "flat" : "textured") << ", " << bits << " bits, sigma " << sigma;
            }
        }
    }
}

TEST(ToolNoiseEstimate, IsNilForACleanFlatPictureAndOneTooSmallToTransform) {
    EXPECT_LT(estimatePictureNoise(makeNoisyScene(Scene::FLAT, 8, 64, 64, 0, 1), {0}).front(), 1e-6);
    std::vector<float> tiny(4 * 9, 100.0f);
    // The outlier makes the plane uneven, so the exact zero must come from its size, 4 by 9, and
    // not from flat content.
    tiny[5] = 200.0f;
    EXPECT_EQ(estimatePlaneNoise(tiny, 4, 9), 0.0);
}

}  // namespace
}  // namespace hushlet::tool
