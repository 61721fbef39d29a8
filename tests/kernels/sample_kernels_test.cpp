// The integer load and store and the float clamp at each level against the
// portable ones, alone and fused with the first and last row passes: every
// sample value on load, and on store the rounding and
// clamping edges (around 0.5, around peak - 0.5, negatives, NaN, infinities,
// values past any integer), the same edges around the clamp's bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "kernel_check.h"

namespace hushlet {
namespace {

const std::vector<int> WIDTHS = {5, 7, 8, 9, 15, 16, 17, 24, 32, 33, 48, 65};

template <class Sample>
void checkLoad(const Kernels& portable, const Kernels& checked, std::mt19937& random, int maximum) {
    for (const int width : WIDTHS) {
        const int height = 3;
        const int stride = width + 3;
        GuardedPlane<Sample> source(width, height, stride);
        source.fill([&] { return static_cast<Sample>(std::uniform_int_distribution<int>(0, maximum)(random)); });
        GuardedPlane<float> expected(width, height, stride);
        GuardedPlane<float> actual(width, height, stride);
        loadPlane(*portable.samples, source.data(), stride, width, height, expected.data());
        loadPlane(*checked.samples, source.data(), stride, width, height, actual.data());
        ASSERT_TRUE(sameBits(expected, actual)) << "width " << width;
    }
}

float randomStoredValue(std::mt19937& random, int peak) {
    const auto top = static_cast<float>(peak);
    const float specials[] = {0.5f,
                              std::nextafter(0.5f, 0.0f),
                              -0.5f,
                              -0.6f,
                              -0.0f,
                              1.5f,
                              2.5f,
                              top - 0.5f,
                              std::nextafter(top - 0.5f, 0.0f),
                              top + 0.4f,
                              top + 0.5f,
                              -1e30f,
                              1e30f,
                              3e9f,
                              std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity()};
    const int kind = std::uniform_int_distribution<int>(0, 3 * std::size(specials))(random);
    if (kind < static_cast<int>(std::size(specials))) {
        return specials[kind];
    }
    return std::uniform_real_distribution<float>(-2.0f, top + 2.0f)(random);
}

template <class Sample>
void checkStore(const Kernels& portable, const Kernels& checked, std::mt19937& random, int peak) {
    for (const int width : WIDTHS) {
        const int height = 3;
        const int stride = width + 3;
        GuardedPlane<float> block(width, height, stride);
        block.fill([&] { return randomStoredValue(random, peak); });
        GuardedPlane<Sample> expected(width, height, stride);
        GuardedPlane<Sample> actual(width, height, stride);
        storePlane(*portable.samples, block.data(), stride, width, height, peak, expected.data());
        storePlane(*checked.samples, block.data(), stride, width, height, peak, actual.data());
        ASSERT_TRUE(sameBits(expected, actual)) << "width " << width << ", peak " << peak;
    }
}

// The first row pass, which converts integer samples as it splits the row and
// mirrors the columns in front of it: every length from below the narrowest
// vector pair to several of the widest, with samples at both ends of the range,
// unshifted and behind shifts of either parity, some longer than the row, which
// fold back.
template <class Sample>
void checkRowAnalysis(const Kernels& portable, const Kernels& checked, std::mt19937& random, int maximum) {
    for (const int shift : {0, 1, 2, 3, 7}) {
        for (int n = 5; n <= 70; ++n) {
            GuardedPlane<Sample> source(n, 1, n);
            source.fill([&] {
                if constexpr (std::is_same_v<Sample, float>) {
                    return randomCoefficient(random);
                } else {
                    const int value = std::uniform_int_distribution<int>(-maximum / 4, maximum + maximum / 4)(random);
                    return static_cast<Sample>(std::clamp(value, 0, maximum));
                }
            });
            const int length = n + shift;
            GuardedPlane<float> expected(length, 1, length);
            GuardedPlane<float> actual(length, 1, length);
            ExactLineBuffers portableLines(length);
            ExactLineBuffers checkedLines(length);
            analyzeSampleRow(*portable.samples, source.data(), expected.data(), n, shift, portableLines.view(),
                             FILTER_BANK_TAPS);
            analyzeSampleRow(*checked.samples, source.data(), actual.data(), n, shift, checkedLines.view(),
                             FILTER_BANK_TAPS);
            ASSERT_TRUE(sameBits(expected, actual)) << "length " << n << ", shift " << shift << ", maximum " << maximum;
        }
    }
}

// The pipelines' last inverse level, which rounds and stores (integer samples)
// or clamps (float samples, peak 1: to 0 .. 1) as it synthesises the rows:
// widths on both sides of the widest vector pair, where it falls back to float
// rows, coefficients that take samples past both clamps; integer samples also
// streamed, into rows aligned for it.
template <class Sample>
void checkLevelStoring(const Kernels& portable, const Kernels& checked, std::mt19937& random, int peak) {
    for (const int width : {5, 7, 8, 15, 16, 17, 24, 31, 32, 33, 40, 64, 65, 67}) {
        for (const auto& [height, streaming] : {std::pair{5, false}, {8, false}, {9, false}, {9, true}}) {
            if (streaming && std::is_same_v<Sample, float>) {
                continue;
            }
            const int stride = width + 3;
            GuardedPlane<float> expectedPlane(width, height, stride);
            const float scale = static_cast<float>(peak) / 200.0f;
            expectedPlane.fill([&] { return randomCoefficient(random) * scale + static_cast<float>(peak) / 2.0f; });
            GuardedPlane<float> actualPlane = expectedPlane;
            // The samples' rows lie apart otherwise than the plane's.
            const int destinationStride = streaming ? (width + 63) / 64 * 64 : width + 1;
            GuardedPlane<Sample> expected(width, height, destinationStride);
            GuardedPlane<Sample> actual(width, height, destinationStride);
            ExactLineBuffers portableLines(std::max(width, height));
            ExactLineBuffers checkedLines(std::max(width, height));
            const auto synthesize = [&](const Kernels& kernels, GuardedPlane<float>& plane, GuardedPlane<Sample>& into,
                                        ExactLineBuffers& lines) {
                if constexpr (std::is_same_v<Sample, float>) {
                    kernels.samples->synthesizeLevelClamping(plane.data(), stride, width, height, lines.view(),
                                                             FILTER_BANK_TAPS, 0.0f, 1.0f, into.data(),
                                                             destinationStride);
                } else {
                    synthesizeLevelStoring(*kernels.samples, plane.data(), stride, width, height, lines.view(),
                                           FILTER_BANK_TAPS, peak, into.data(), destinationStride, streaming);
                }
            };
            synthesize(portable, expectedPlane, expected, portableLines);
            synthesize(checked, actualPlane, actual, checkedLines);
            ASSERT_TRUE(sameBits(expected, actual))
                << width << "x" << height << ", peak " << peak << (streaming ? ", streaming" : "");
        }
    }
}

using SampleLoadStore = KernelCheck;

TEST_P(SampleLoadStore, StoringLevelSynthesisMatchesGivenRowsThenStore) {
    checkLevelStoring<std::uint8_t>(portable(), checked(), random, 255);
    checkLevelStoring<float>(portable(), checked(), random, 1);
    for (const int peak : {1023, 65535}) {
        checkLevelStoring<std::uint16_t>(portable(), checked(), random, peak);
    }
}

TEST_P(SampleLoadStore, RowAnalysisOfSamplesMatchesLoadMirrorThenAnalysis) {
    checkRowAnalysis<std::uint8_t>(portable(), checked(), random, 255);
    checkRowAnalysis<std::uint16_t>(portable(), checked(), random, 65535);
    checkRowAnalysis<float>(portable(), checked(), random, 0);
}

TEST_P(SampleLoadStore, LoadsMatchThePortableLoads) {
    checkLoad<std::uint8_t>(portable(), checked(), random, 255);
    checkLoad<std::uint16_t>(portable(), checked(), random, 65535);
}

TEST_P(SampleLoadStore, StoresMatchThePortableStores) {
    checkStore<std::uint8_t>(portable(), checked(), random, 255);
    for (const int peak : {511, 1023, 4095, 65535}) {
        checkStore<std::uint16_t>(portable(), checked(), random, peak);
    }
}

TEST_P(SampleLoadStore, ClampMatchesThePortableClamp) {
    for (const int width : WIDTHS) {
        const int height = 3;
        const int stride = width + 3;
        GuardedPlane<float> expected(width, height, stride);
        expected.fill([&] { return randomStoredValue(random, 1) - 0.5f; });
        GuardedPlane<float> actual = expected;
        portable().samples->clamp(expected.data(), stride, width, height, -0.5f, 0.5f);
        checked().samples->clamp(actual.data(), stride, width, height, -0.5f, 0.5f);
        ASSERT_TRUE(sameBits(expected, actual)) << "width " << width;
    }
}

// The running sum's last step: quotients on the store's rounding and clamping
// edges (such values times the count over a zero total, exact where the count is
// a power of two) and on the clamp's, for a count that is a power of two and one
// that is not.
template <class Sample>
void checkLastSumStep(const Kernels& portable, const Kernels& checked, std::mt19937& random, int peak) {
    constexpr bool IS_FLOAT = std::is_same_v<Sample, float>;
    const auto value = [&] { return IS_FLOAT ? randomStoredValue(random, 1) - 0.5f : randomStoredValue(random, peak); };
    for (const int width : WIDTHS) {
        for (const int count : {4, 9}) {
            GuardedPlane<float> total(width, 1, width);
            total.fill([&] { return random() % 2 == 0 ? 0.0f : value() * static_cast<float>(count - 1); });
            GuardedPlane<float> row(width, 1, width);
            row.fill([&] { return value() * static_cast<float>(count); });
            GuardedPlane<Sample> expected(width, 1, width);
            GuardedPlane<Sample> actual(width, 1, width);
            if constexpr (IS_FLOAT) {
                portable.samples->addRowDivideAndClamp(total.data(), row.data(), width, count, -0.5f, 0.5f,
                                                       expected.data());
                checked.samples->addRowDivideAndClamp(total.data(), row.data(), width, count, -0.5f, 0.5f,
                                                      actual.data());
            } else {
                addRowDivideAndStore(*portable.samples, total.data(), row.data(), width, count, peak, expected.data());
                addRowDivideAndStore(*checked.samples, total.data(), row.data(), width, count, peak, actual.data());
            }
            ASSERT_TRUE(sameBits(expected, actual)) << "width " << width << ", count " << count << ", peak " << peak;
        }
    }
}

// On every width the lanes and their leftovers meet.
TEST_P(SampleLoadStore, RunningSumsLastStepMatchesThePortableStep) {
    checkLastSumStep<std::uint8_t>(portable(), checked(), random, 255);
    for (const int peak : {1023, 65535}) {
        checkLastSumStep<std::uint16_t>(portable(), checked(), random, peak);
    }
    checkLastSumStep<float>(portable(), checked(), random, 1);
}

INSTANTIATE_TEST_SUITE_P(Levels, SampleLoadStore, testing::ValuesIn(CHECKED_LEVELS), levelTestName);

}  // namespace
}  // namespace hushlet
