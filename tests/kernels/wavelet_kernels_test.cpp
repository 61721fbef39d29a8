// Each plane pass at each level against the portable one, on every size class the
// strips and vectors treat differently: from the shortest line of 5, odd and even,
// narrower and wider than a vector or a strip, with rows longer than the width.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "kernel_check.h"

namespace hushlet {
namespace {

struct Pass {
    const char* name;
    PlanePass WaveletKernels::*member;
};

constexpr Pass PASSES[] = {
    {"analyzeRows", &WaveletKernels::analyzeRows},
    {"analyzeColumns", &WaveletKernels::analyzeColumns},
    {"synthesizeColumns", &WaveletKernels::synthesizeColumns},
    {"synthesizeRows", &WaveletKernels::synthesizeRows},
};

// Lengths around the vector widths (4, 8) and twice them, the row kernels'
// deinterleaving step, and the strips' interior of rows 4 .. n - 5.
const std::vector<int> LENGTHS = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 23, 24, 31, 33, 40, 67};

// Zeros of both signs only: every sum is then a sum of zeros, whose sign shows
// where it starts from.
float randomZero(std::mt19937& random) { return std::uniform_int_distribution<int>(0, 1)(random) ? 0.0f : -0.0f; }

using WaveletPasses = KernelCheck;

TEST_P(WaveletPasses, MatchThePortablePassesBitForBit) {
    const KernelBank bank;
    for (const Pass& pass : PASSES) {
        for (const int width : LENGTHS) {
            for (const int height : LENGTHS) {
                const int stride = width + 3;
                GuardedPlane<float> expected(width, height, stride);
                const bool zeros = (width + height) % 5 == 0;
                expected.fill([&] { return zeros ? randomZero(random) : randomCoefficient(random); });
                GuardedPlane<float> actual = expected;
                ExactLineBuffers portableLines(std::max(width, height));
                ExactLineBuffers checkedLines(std::max(width, height));

                (portable().wavelet->*pass.member)(expected.data(), stride, width, height, portableLines.view(),
                                                   bank.view());
                (checked().wavelet->*pass.member)(actual.data(), stride, width, height, checkedLines.view(),
                                                  bank.view());
                ASSERT_TRUE(sameBits(expected, actual))
                    << pass.name << " " << width << "x" << height << (zeros ? " of zeros" : "");
            }
        }
    }
}

// The plane's line buffers are sized for its longest side: a pass over a smaller
// region, as at the coarser levels, leaves them larger than that region's lines.
TEST_P(WaveletPasses, MatchOnARegionOfALargerPlane) {
    const KernelBank bank;
    const int width = 61;
    const int height = 45;
    const int stride = 80;
    for (const Pass& pass : PASSES) {
        GuardedPlane<float> expected(width, height, stride);
        expected.fill([&] { return randomCoefficient(random); });
        GuardedPlane<float> actual = expected;
        ExactLineBuffers portableLines(width);
        ExactLineBuffers checkedLines(width);
        (portable().wavelet->*pass.member)(expected.data(), stride, 31, 23, portableLines.view(), bank.view());
        (checked().wavelet->*pass.member)(actual.data(), stride, 31, 23, checkedLines.view(), bank.view());
        ASSERT_TRUE(sameBits(expected, actual)) << pass.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, WaveletPasses, testing::ValuesIn(CHECKED_LEVELS), levelTestName);

}  // namespace
}  // namespace hushlet
