/*
 * Checks how the tool picks a threshold from a picture and how it reports it. chooseAutoThreshold
 * takes the scale and the plane selection from the filter arguments and returns the noise, the
 * least-risk threshold and the final one; describeAutoThreshold turns that into a line of text.
 * The pictures carry noise of known deviation, so most expectations are tolerances around it.
 */
#include <gtest/gtest.h>

#include <string>

#include "auto_threshold.h"
#include "noise_fixture.h"

namespace hushlet::tool {
namespace {

using namespace testing;

FilterArguments automatic(double scale = 1.0) {
    FilterArguments filter;
    filter.autoThresholdScale = scale;
    return filter;
}

TEST(ToolAutoThreshold, IsTheLeastThresholdNotAnErrorForACleanPicture) {
    const AutoThreshold flat = chooseAutoThreshold(makeNoisyScene(Scene::FLAT, 8, 64, 48, 0, 1), automatic());
    EXPECT_LT(flat.sigma, 1e-6);
    EXPECT_EQ(flat.threshold, MIN_AUTO_THRESHOLD);
    const AutoThreshold textured = chooseAutoThreshold(makeNoisyScene(Scene::TEXTURED, 8, 64, 48, 0, 1), automatic());
    EXPECT_GT(textured.threshold, 0.0);
    EXPECT_LT(textured.threshold, 2.0) << "above the filter's default on a picture without noise";
}

TEST(ToolAutoThreshold, IsTheSameOnEveryDepthAndScalesWithK) {
    const AutoThreshold eight = chooseAutoThreshold(makeNoisyScene(Scene::TEXTURED, 8, 128, 96, 10, 2), automatic());
    const AutoThreshold sixteen =
        chooseAutoThreshold(makeNoisyScene(Scene::TEXTURED, 16, 128, 96, 10, 2), automatic());
    EXPECT_NEAR(sixteen.sigma, eight.sigma, 0.05 * eight.sigma);
    EXPECT_NEAR(sixteen.threshold, eight.threshold, 0.05 * eight.threshold);
    EXPECT_GT(eight.threshold, eight.sigma) << "noise of 10 left nearly as it is";

    const AutoThreshold doubled =
        chooseAutoThreshold(makeNoisyScene(Scene::TEXTURED, 8, 128, 96, 10, 2), automatic(2.0));
    EXPECT_EQ(doubled.leastRisk, eight.leastRisk);
    // Rounding to hundredths happens after scaling, so the two can differ by one hundredth: 10.004
    // gives 10.00, but doubled it gives 20.01. The extra 0.001 absorbs floating-point error.
    EXPECT_NEAR(doubled.threshold, 2 * eight.threshold, 0.011);
    const std::string line = describeAutoThreshold(doubled);
    // The number follows the last space, and stod stops at the newline. Exact equality holds only
    // if the threshold is already rounded to the printed digits.
    EXPECT_EQ(std::stod(line.substr(line.rfind(' '))), doubled.threshold) << "the printed number differs";
}

TEST(ToolAutoThreshold, ReadsOnlyTheSelectedPlanes) {
    // Plane 0 with noise of 20, planes 1 and 2 with 5 and 10.
    Picture picture;
    // No subsampling, so the three planes have equal size and can be appended one after another.
    picture.format = {ColorFamily::YUV, 8, 0, 0};
    picture.width = 96;
    picture.height = 64;
    const double sigmas[] = {20, 5, 10};
    for (int plane = 0; plane < 3; ++plane) {
        const Picture gray = makeNoisyScene(Scene::FLAT, 8, 96, 64, sigmas[plane], 4 + plane);
        picture.samples.insert(picture.samples.end(), gray.samples.begin(), gray.samples.end());
    }
    FilterArguments filter = automatic();
    // No planes are selected, so all three count. The mean would be about 11.7 and fail the
    // tolerance.
    EXPECT_NEAR(chooseAutoThreshold(picture, filter).sigma, 10, 1) << "the median of the planes";
    filter.planes = {1};
    EXPECT_NEAR(chooseAutoThreshold(picture, filter).sigma, 5, 0.5);
    // The index without a plane is passed over, which leaves the noise of plane 0 alone.
    filter.planes = {0, 7};  // the filter refuses 7 later
    EXPECT_NEAR(chooseAutoThreshold(picture, filter).sigma, 20, 2);
}

TEST(ToolAutoThreshold, ReportsOneLineThatGivesTheThresholdToPass) {
    AutoThreshold chosen;
    chosen.sigma = 9.874;
    chosen.threshold = 19.74;
    EXPECT_EQ(describeAutoThreshold(chosen), "hushlet: noise sigma 9.87 (8-bit scale); threshold auto = 19.74\n");
    // The scale appears after "auto" when it is not 1.
    chosen.scale = 1.5;
    chosen.threshold = 29.61;
    EXPECT_EQ(describeAutoThreshold(chosen), "hushlet: noise sigma 9.87 (8-bit scale); threshold auto:1.5 = 29.61\n");
}

}  // namespace
}  // namespace hushlet::tool
