// The shifted average over whole frames at each level against the portable path,
// for every sample type, with a given and with the automatic threshold: the
// shared first row passes, the shifted planes' band order and the running sum
// taken from the last inverse level must all come out bit for bit, and every
// level must choose the same thresholds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "kernel_check.h"
#include "shifted_average.h"

namespace hushlet {
namespace {

struct ShiftCase {
    int width;
    int height;
    int shifts;
    int method;
    bool automatic;
};

constexpr ShiftCase CASES[] = {{5, 5, 8, 2, true},    {6, 9, 3, 1, false},  {97, 61, 2, 2, true},
                               {97, 61, 1, 0, true},  {45, 83, 4, 1, true}, {128, 72, 2, 0, false},
                               {33, 17, 5, 2, false}};

// A one-plane instance of the clip's format, with the kernels of level.
FilterInstance instanceFor(const ShiftCase& c, bool isFloat, int bits, const Kernels& kernels) {
    const ScalarArguments scalars{12.0f, c.method, 6, 85.0f, c.automatic};
    const ClipShape clip{c.width, c.height, true, isFloat, false, bits, 0, 0, 1};
    FilterSettings settings{};
    settings.process[0] = true;
    settings.shifts = c.shifts;
    settings.automaticThreshold = c.automatic;
    EXPECT_EQ(settleSettings(scalars, clip, settings), nullptr);
    FilterInstance instance{};
    EXPECT_EQ(buildFilterInstance(settings, instance), nullptr);
    instance.kernels = &kernels;
    return instance;
}

template <class Sample>
void checkShiftedFrames(const Kernels& portable, const Kernels& checked, std::mt19937& random, int bits) {
    constexpr bool IS_FLOAT = std::is_same_v<Sample, float>;
    for (const ShiftCase& c : CASES) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " shifts " + std::to_string(c.shifts) +
                     " bits " + std::to_string(bits));
        const int stride = c.width + 5;
        GuardedPlane<Sample> source(c.width, c.height, stride);
        source.fill([&] {
            if constexpr (IS_FLOAT) {
                return std::uniform_real_distribution<float>(-0.1f, 1.1f)(random);
            } else {
                return static_cast<Sample>(std::uniform_int_distribution<int>(0, (1 << bits) - 1)(random));
            }
        });
        GuardedPlane<Sample> expected(c.width, c.height, stride);
        GuardedPlane<Sample> actual(c.width, c.height, stride);
        ChosenThresholds expectedChoice{};
        ChosenThresholds actualChoice{};
        for (auto [kernels, output, choice] : {std::tuple{&portable, &expected, &expectedChoice},
                                               std::tuple{&checked, &actual, &actualChoice}}) {
            FilterInstance instance = instanceFor(c, IS_FLOAT, bits, *kernels);
            const PlaneView plane{source.data(), output->data(), stride * static_cast<int>(sizeof(Sample)), c.width,
                                  c.height};
            const FrameView frame{{plane}, 1};
            EXPECT_EQ(denoiseFrameShifted(instance, frame, *choice), nullptr);
            releaseFilterInstance(instance);
        }
        ASSERT_TRUE(sameBits(expected, actual));
        EXPECT_EQ(expectedChoice.threshold[0], actualChoice.threshold[0]);
        EXPECT_EQ(expectedChoice.noise[0], actualChoice.noise[0]);
    }
}

using ShiftedAverage = KernelCheck;

TEST_P(ShiftedAverage, FramesOfEverySampleTypeMatchThePortablePath) {
    checkShiftedFrames<std::uint8_t>(portable(), checked(), random, 8);
    checkShiftedFrames<std::uint16_t>(portable(), checked(), random, 10);
    checkShiftedFrames<std::uint16_t>(portable(), checked(), random, 16);
    checkShiftedFrames<float>(portable(), checked(), random, 32);
}

INSTANTIATE_TEST_SUITE_P(Levels, ShiftedAverage, testing::ValuesIn(CHECKED_LEVELS), levelTestName);

}  // namespace
}  // namespace hushlet
