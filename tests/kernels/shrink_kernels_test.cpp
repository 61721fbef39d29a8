// The three rules at each level against the portable ones, on values that sit on
// every side of the threshold test, and on the soft rule's spared block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "kernel_check.h"

namespace hushlet {
namespace {

struct Setting {
    float threshold;
    float percent;
};

// The common case (threshold 1 and percent 85 make p, the soft shift and the
// garrote constant one number), full and no shrinkage, and an 8-bit default
// rescaled for float clips.
constexpr Setting SETTINGS[] = {{1.0f, 85.0f}, {2.0f / 255.0f, 100.0f}, {8.0f, 0.0f}, {0.3f, 37.5f}};

// Coefficients near and on the threshold, signed zeros, NaN, infinities, the
// smallest and largest magnitudes, and ordinary values around.
float randomAround(std::mt19937& random, float threshold) {
    const float specials[] = {0.0f,
                              -0.0f,
                              threshold,
                              -threshold,
                              std::nextafter(threshold, 0.0f),
                              std::nextafter(threshold, 1e30f),
                              -std::nextafter(threshold, 1e30f),
                              std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::denorm_min(),
                              -std::numeric_limits<float>::max()};
    const int kind = std::uniform_int_distribution<int>(0, 3 * std::size(specials))(random);
    if (kind < static_cast<int>(std::size(specials))) {
        return specials[kind];
    }
    return std::uniform_real_distribution<float>(-4.0f * threshold, 4.0f * threshold)(random);
}

const std::vector<int> WIDTHS = {5, 6, 7, 8, 9, 12, 15, 16, 17, 23, 31, 33};

using ShrinkRules = KernelCheck;

TEST_P(ShrinkRules, MatchThePortableRulesBitForBit) {
    for (const Setting setting : SETTINGS) {
        for (const int width : WIDTHS) {
            const int height = 7;
            const int stride = width + 5;
            GuardedPlane<float> input(width, height, stride);
            input.fill([&] { return randomAround(random, setting.threshold); });
            // Rows of small coefficients only, as most of a real plane is.
            for (int x = 0; x < width; ++x) {
                input.at(x, height - 1) = std::uniform_real_distribution<float>(-1.0f, 1.0f)(random) * setting.threshold;
            }
            for (int method = 0; method < 3; ++method) {
                GuardedPlane<float> expected = input;
                GuardedPlane<float> actual = input;
                if (method == 0) {
                    portable().shrink->hard(expected.data(), stride, width, height, setting.threshold,
                                            setting.percent);
                    checked().shrink->hard(actual.data(), stride, width, height, setting.threshold, setting.percent);
                } else if (method == 1) {
                    // One and two levels spare a block of several rows and columns.
                    const int nsteps = width % 2 + 1;
                    portable().shrink->soft(expected.data(), stride, width, height, nsteps, setting.threshold,
                                            setting.percent);
                    checked().shrink->soft(actual.data(), stride, width, height, nsteps, setting.threshold,
                                           setting.percent);
                } else {
                    portable().shrink->garrote(expected.data(), stride, width, height, setting.threshold,
                                               setting.percent);
                    checked().shrink->garrote(actual.data(), stride, width, height, setting.threshold,
                                              setting.percent);
                }
                ASSERT_TRUE(sameBits(expected, actual)) << "method " << method << ", width " << width
                                                        << ", threshold " << setting.threshold << ", percent "
                                                        << setting.percent;
            }
        }
    }
}

// The column analysis that shrinks what it finishes, on either side of the kept
// top-left block, for each rule; its input rows in the level's own order.
TEST_P(ShrinkRules, ShrinkingColumnAnalysisMatchesAnalysisThenShrinkage) {
    for (const int width : WIDTHS) {
        const int height = width + 4;
        const int stride = width + 5;
        for (int method = 0; method < 3; ++method) {
            for (const int keptWidth : {0, (width + 1) >> 1}) {
                GuardedPlane<float> expected(width, height, stride);
                // Finite input: where a transform meets NaN, which NaN comes out is not defined.
                expected.fill([&] { return randomCoefficient(random) * 0.05f; });
                GuardedPlane<float> actual = expected;
                putInBandOrder(actual, width, height);
                ExactLineBuffers portableLines(height);
                ExactLineBuffers checkedLines(height);
                portable().shrink->analyzeColumnsShrinking(expected.data(), stride, width, height, keptWidth, method,
                                                           4.0f, 85.0f, portableLines.view(), FILTER_BANK_TAPS);
                checked().shrink->analyzeColumnsShrinking(actual.data(), stride, width, height, keptWidth, method,
                                                          4.0f, 85.0f, checkedLines.view(), FILTER_BANK_TAPS);
                ASSERT_TRUE(sameBits(expected, actual))
                    << "method " << method << ", " << width << "x" << height << ", kept width " << keptWidth;
            }
        }
    }
}

// Rows kept in a ring no larger than the row source's contract allows: a row
// asked for after it left the ring fails the test (and holds another row by then).
struct RingOfRows {
    const GuardedPlane<float>& rows;
    int width;
    std::vector<float> ring;
    int given = 0;  // rows 0 .. given - 1 have been put in the ring

    static constexpr int RING_ROWS = ROW_SOURCE_REACH;

    RingOfRows(const GuardedPlane<float>& input, int w)
        : rows(input), width(w), ring(static_cast<std::size_t>(RING_ROWS * w)) {}

    static const float* row(void* context, int y) {
        auto& self = *static_cast<RingOfRows*>(context);
        for (; self.given <= y; ++self.given) {
            const float* from = self.rows.storage.data() + GuardedPlane<float>::GUARD + self.given * self.rows.stride;
            std::copy_n(from, self.width, self.slot(self.given));
        }
        EXPECT_GT(y, self.given - 1 - RING_ROWS) << "row " << y << " asked for after row " << self.given - 1;
        return self.slot(y);
    }
    float* slot(int y) { return ring.data() + static_cast<std::size_t>(y % RING_ROWS * width); }
};

// The column analysis of rows from elsewhere, into a plane, for each rule and
// without one: the same as the portable one, which copies the rows in and runs
// its column pass; the checked one runs its steps over several calls, and
// streams what the next level does not read into rows of whole cache lines.
TEST_P(ShrinkRules, ColumnAnalysisOfRowsFromElsewhereMatches) {
    for (const int width : WIDTHS) {
        for (const auto& [height, streaming] : {std::pair{width + 3, false}, {width + 4, false}, {width + 3, true}}) {
            const int stride = streaming ? (width + 15) / 16 * 16 : width + 5;
            GuardedPlane<float> input(width, height, stride);
            input.fill([&] { return randomCoefficient(random) * 0.05f; });
            for (int method = NO_SHRINKING; method < 3; ++method) {
                for (const int keptWidth : {0, (width + 1) >> 1}) {
                    GuardedPlane<float> expected(width, height, stride);
                    GuardedPlane<float> actual = expected;
                    RingOfRows portableRows(input, width);
                    RingOfRows checkedRows(input, width);
                    ExactLineBuffers portableLines(height);
                    ExactLineBuffers checkedLines(height);
                    const int steps = (height + 1) >> 1;
                    portable().shrink->analyzeColumnsOfRows(RingOfRows::row, &portableRows, expected.data(), stride,
                                                            width, height, 0, steps, keptWidth, false, method, 4.0f,
                                                            85.0f, portableLines.view(), FILTER_BANK_TAPS);
                    inStepRanges(steps, [&](int first, int end) {
                        checked().shrink->analyzeColumnsOfRows(RingOfRows::row, &checkedRows, actual.data(), stride,
                                                               width, height, first, end, keptWidth, streaming, method,
                                                               4.0f, 85.0f, checkedLines.view(), FILTER_BANK_TAPS);
                    });
                    ASSERT_TRUE(sameBits(expected, actual))
                        << "method " << method << ", " << width << "x" << height << ", kept width " << keptWidth
                        << (streaming ? ", streaming" : "");
                }
            }
        }
    }
}

// A plane's first column analysis written over a plane whose last level is
// being given, FOLLOWING_STEPS (and the low bands' difference) behind it, in
// the portable table and the checked one: the given rows and the analysed
// plane are those of the two run apart, for low bands as long and one or two
// longer, of odd and even heights.
TEST_P(ShrinkRules, ColumnAnalysisFollowingALastLevelOverItsRowsMatchesBothRunApart) {
    for (const Kernels* kernels : {&portable(), &checked()}) {
        for (const int width : {7, 33, 40}) {
            for (const int height : {21, 22, 40}) {
                for (const int extra : {0, 1, 2, 3}) {
                    const int nextHeight = height + extra;
                    const int stride = width + 3;
                    const int steps = (height + 1) >> 1;
                    const int nextSteps = (nextHeight + 1) >> 1;
                    const int lag = FOLLOWING_STEPS + nextSteps - steps;
                    GuardedPlane<float> input(width, nextHeight, stride);
                    input.fill([&] { return randomCoefficient(random) * 0.05f; });
                    GuardedPlane<float> shared(width, nextHeight, stride);
                    for (int y = 0; y < height; ++y) {
                        for (int x = 0; x < width; ++x) {
                            shared.at(x, y) = randomCoefficient(random);
                        }
                    }
                    GuardedPlane<float> alone = shared;
                    GuardedPlane<float> expectedRows(width, height, stride);
                    GuardedPlane<float> actualRows = expectedRows;
                    GuardedPlane<float> expectedNext(width, nextHeight, stride);
                    const auto target = [&](GuardedPlane<float>& rows) {
                        return RowTarget{{rows.data(), stride, -1}, {}, 0, 0, false, nullptr, nullptr};
                    };
                    ExactLineBuffers lines(nextHeight + width);
                    const auto synthesize = [&](float* plane, int first, int end, const RowTarget& to) {
                        kernels->wavelet->synthesizeLevelGivingRows(plane, stride, width, height, first, end,
                                                                    lines.view(), FILTER_BANK_TAPS, to);
                    };
                    const auto analyze = [&](RingOfRows& rows, float* plane, int first, int end) {
                        kernels->shrink->analyzeColumnsOfRows(RingOfRows::row, &rows, plane, stride, width,
                                                              nextHeight, first, end, 0, false, 2, 4.0f, 85.0f,
                                                              lines.view(), FILTER_BANK_TAPS);
                    };
                    RingOfRows apart(input, width);
                    synthesize(alone.data(), 0, steps, target(expectedRows));
                    analyze(apart, expectedNext.data(), 0, nextSteps);
                    RingOfRows following(input, width);
                    for (int t = 0; t < lag + nextSteps; ++t) {
                        if (t < steps) {
                            synthesize(shared.data(), t, t + 1, target(actualRows));
                        }
                        if (t >= lag) {
                            analyze(following, shared.data(), t - lag, t - lag + 1);
                        }
                    }
                    const std::string which = std::string(simdLevelName(kernels->level)) + ", " +
                                              std::to_string(width) + "x" + std::to_string(height) + " then " +
                                              std::to_string(nextHeight);
                    ASSERT_TRUE(sameBits(expectedRows, actualRows)) << which;
                    ASSERT_TRUE(sameBits(expectedNext, shared)) << which;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, ShrinkRules, testing::ValuesIn(CHECKED_LEVELS), levelTestName);

}  // namespace
}  // namespace hushlet
