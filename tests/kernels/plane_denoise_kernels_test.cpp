// Whole planes, transformed, shrunk by each rule and rebuilt at each level,
// against the portable path: any difference in a single pass would show here
// amplified through the levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kernel_check.h"
#include "plane_transform.h"

namespace hushlet {
namespace {

struct PlaneCase {
    int width;
    int height;
    int nsteps;
};

// Odd and even sizes; the smallest plane; levels down to the smallest regions.
constexpr PlaneCase PLANES[] = {{5, 5, 1}, {6, 9, 1}, {97, 61, 1}, {97, 61, 2}, {97, 61, 4},
                                {160, 90, 3}, {128, 72, 5}, {45, 83, 3}};

void denoiseWith(const Kernels& kernels, GuardedPlane<float>& plane, int nsteps, int method) {
    const KernelBank bank;
    ExactLineBuffers lines(std::max(plane.width, plane.height));
    std::vector<int> lowWidths(nsteps), highWidths(nsteps), lowHeights(nsteps), highHeights(nsteps);
    const float threshold = 6.0f;
    const float percent = 85.0f;
    decomposePlane(*kernels.wavelet, plane.data(), plane.stride, plane.width, plane.height, nsteps, lines.view(),
                   bank.view());
    if (method == 0) {
        kernels.shrink->hard(plane.data(), plane.stride, plane.width, plane.height, threshold, percent);
    } else if (method == 1) {
        kernels.shrink->soft(plane.data(), plane.stride, plane.width, plane.height, nsteps, threshold, percent);
    } else {
        kernels.shrink->garrote(plane.data(), plane.stride, plane.width, plane.height, threshold, percent);
    }
    reconstructPlane(*kernels.wavelet, plane.data(), plane.stride, plane.width, plane.height, nsteps, lines.view(),
                     lowWidths.data(), highWidths.data(), lowHeights.data(), highHeights.data(), bank.view());
}

using PlaneDenoise = KernelCheck;

TEST_P(PlaneDenoise, MatchesThePortablePathForEveryMethodAndLevelCount) {
    for (const PlaneCase c : PLANES) {
        GuardedPlane<float> input(c.width, c.height, c.width + 7);
        input.fill([&] { return std::uniform_real_distribution<float>(0.0f, 255.0f)(random); });
        for (int method = 0; method < 3; ++method) {
            GuardedPlane<float> expected = input;
            GuardedPlane<float> actual = input;
            denoiseWith(portable(), expected, c.nsteps, method);
            denoiseWith(checked(), actual, c.nsteps, method);
            ASSERT_TRUE(sameBits(expected, actual))
                << c.width << "x" << c.height << ", nsteps " << c.nsteps << ", method " << method;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, PlaneDenoise, testing::ValuesIn(CHECKED_LEVELS), levelTestName);

}  // namespace
}  // namespace hushlet
