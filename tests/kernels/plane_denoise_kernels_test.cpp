// Whole planes through the pipelines' plane functions at each level against the
// portable path, for every method and several level counts: float planes with
// their clamp, and 8- and 16-bit samples with their load and store. The SIMD path
// fuses the first and last row pass with the load, store or source copy, so these
// compare more than the sum of the kernels.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>

#include "kernel_check.h"
#include "plane_denoise.h"
#include "working_set.h"

namespace hushlet {
namespace {

struct PlaneCase {
    int width;
    int height;
    int nsteps;
};

// Odd and even sizes; the smallest plane; levels down to the smallest regions.
// Widths below two vectors of each lane type, for the narrower lanes' paths.
constexpr PlaneCase PLANES[] = {{5, 5, 1},   {6, 9, 1},    {12, 7, 1},   {97, 61, 1}, {97, 61, 2},
                                {97, 61, 4}, {160, 90, 3}, {128, 72, 5}, {45, 83, 3}};

// A frame's working set for one plane, released with it.
struct PlaneWorkingSet {
    PlaneWorkingSet(const PlaneCase& c, int stride) {
        const WorkingSetSizes sizes{static_cast<std::size_t>(stride * c.height), lineBufferFloats(c.width, c.height),
                                    c.nsteps, ringStride(c.width)};
        if (allocateWorkingSet(sizes, set) != nullptr) {
            releaseWorkingSet(set);
            throw std::bad_alloc();
        }
    }
    ~PlaneWorkingSet() { releaseWorkingSet(set); }
    PlaneWorkingSet(const PlaneWorkingSet&) = delete;
    PlaneWorkingSet& operator=(const PlaneWorkingSet&) = delete;

    WorkingSet set;
};

DenoiseParameters parametersFor(int method, int nsteps, float threshold, const Kernels& kernels) {
    return {FILTER_BANK_TAPS, threshold, 85.0f, method, nsteps, &kernels};
}

using PlaneDenoise = KernelCheck;

TEST_P(PlaneDenoise, FloatPlanesMatchThePortablePath) {
    for (const PlaneCase c : PLANES) {
        const int stride = c.width + 7;
        GuardedPlane<float> source(c.width, c.height, stride);
        source.fill([&] { return std::uniform_real_distribution<float>(-0.1f, 1.1f)(random); });
        for (int method = 0; method < 3; ++method) {
            GuardedPlane<float> expected = source;
            GuardedPlane<float> actual = source;
            PlaneWorkingSet portableSet(c, stride);
            PlaneWorkingSet checkedSet(c, stride);
            denoiseFloatPlane(source.data(), expected.data(), stride, c.width, c.height, 0.0f, 1.0f,
                              parametersFor(method, c.nsteps, 2.0f / 255.0f, portable()), portableSet.set);
            denoiseFloatPlane(source.data(), actual.data(), stride, c.width, c.height, 0.0f, 1.0f,
                              parametersFor(method, c.nsteps, 2.0f / 255.0f, checked()), checkedSet.set);
            ASSERT_TRUE(sameBits(expected, actual))
                << c.width << "x" << c.height << ", nsteps " << c.nsteps << ", method " << method;
        }
    }
}

// NaN and infinities spread through the transform; which NaN a sum of NaNs gives
// is not defined, but the clamp turns every NaN into the low bound, so the
// output is the same.
TEST_P(PlaneDenoise, FloatPlanesWithNanAndInfinitiesMatchAfterTheClamp) {
    const PlaneCase c{45, 83, 3};
    const int stride = c.width + 7;
    GuardedPlane<float> source(c.width, c.height, stride);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity()};
    source.fill([&] {
        const int kind = std::uniform_int_distribution<int>(0, 99)(random);
        return kind < 3 ? specials[kind] : std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
    });
    for (int method = 0; method < 3; ++method) {
        GuardedPlane<float> expected = source;
        GuardedPlane<float> actual = source;
        PlaneWorkingSet portableSet(c, stride);
        PlaneWorkingSet checkedSet(c, stride);
        denoiseFloatPlane(source.data(), expected.data(), stride, c.width, c.height, 0.0f, 1.0f,
                          parametersFor(method, c.nsteps, 2.0f / 255.0f, portable()), portableSet.set);
        denoiseFloatPlane(source.data(), actual.data(), stride, c.width, c.height, 0.0f, 1.0f,
                          parametersFor(method, c.nsteps, 2.0f / 255.0f, checked()), checkedSet.set);
        ASSERT_TRUE(sameBits(expected, actual)) << "method " << method;
    }
}

template <class Sample>
void checkSamplePlanes(const Kernels& portable, const Kernels& checked, std::mt19937& random, int peak,
                       float threshold) {
    for (const PlaneCase c : PLANES) {
        const int stride = c.width + 7;
        GuardedPlane<Sample> source(c.width, c.height, stride);
        source.fill([&] { return static_cast<Sample>(std::uniform_int_distribution<int>(0, peak)(random)); });
        for (int method = 0; method < 3; ++method) {
            GuardedPlane<Sample> expected(c.width, c.height, stride);
            GuardedPlane<Sample> actual(c.width, c.height, stride);
            PlaneWorkingSet portableSet(c, stride);
            PlaneWorkingSet checkedSet(c, stride);
            denoiseSamples(source.data(), expected.data(), stride, c.width, c.height, peak,
                           parametersFor(method, c.nsteps, threshold, portable), portableSet.set);
            denoiseSamples(source.data(), actual.data(), stride, c.width, c.height, peak,
                           parametersFor(method, c.nsteps, threshold, checked), checkedSet.set);
            ASSERT_TRUE(sameBits(expected, actual))
                << c.width << "x" << c.height << ", nsteps " << c.nsteps << ", method " << method << ", peak " << peak;
        }
    }
}

TEST_P(PlaneDenoise, SamplePlanesMatchThePortablePath) {
    checkSamplePlanes<std::uint8_t>(portable(), checked(), random, 255, 2.0f);
    checkSamplePlanes<std::uint16_t>(portable(), checked(), random, 1023, 8.0f);
    checkSamplePlanes<std::uint16_t>(portable(), checked(), random, 65535, 512.0f);
}

INSTANTIATE_TEST_SUITE_P(Levels, PlaneDenoise, testing::ValuesIn(CHECKED_LEVELS), levelTestName);

}  // namespace
}  // namespace hushlet
