// Each plane pass at each level against the portable one, on every size class the
// tiles and vectors treat differently: from the shortest line of 5, odd and even,
// narrower and wider than a vector, with rows longer than the width; and whole
// levels, rows and columns together, with no reordering between them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "kernel_check.h"
#include "plane_transform.h"

namespace hushlet {
namespace {

// Between a level's row and column pass the SIMD kernels keep the region's rows
// in band order; the portable passes keep them in natural order.
enum class Handoff { None, Input, Output };

struct Pass {
    const char* name;
    PlanePass WaveletKernels::*member;
    Handoff bandOrder;  // which side of the pass has its rows in band order
};

constexpr Pass PASSES[] = {
    {"analyzeRows", &WaveletKernels::analyzeRows, Handoff::Output},
    {"analyzeColumns", &WaveletKernels::analyzeColumns, Handoff::Input},
    {"synthesizeColumns", &WaveletKernels::synthesizeColumns, Handoff::Output},
    {"synthesizeRows", &WaveletKernels::synthesizeRows, Handoff::Input},
};

// Runs the pass in both tables on the same region, the rows of the checked one
// moved where its table keeps them, and compares.
testing::AssertionResult runBoth(const Pass& pass, const Kernels& portable, const Kernels& checked,
                                 GuardedPlane<float>& expected, GuardedPlane<float>& actual, int width, int height,
                                 const FilterBank& bank) {
    ExactLineBuffers portableLines(std::max(expected.width, expected.height));
    ExactLineBuffers checkedLines(std::max(expected.width, expected.height));
    if (checked.level != SimdLevel::Portable && pass.bandOrder == Handoff::Input) {
        putInBandOrder(actual, width, height);
    }
    (portable.wavelet->*pass.member)(expected.data(), expected.stride, width, height, portableLines.view(), bank);
    (checked.wavelet->*pass.member)(actual.data(), actual.stride, width, height, checkedLines.view(), bank);
    if (checked.level != SimdLevel::Portable && pass.bandOrder == Handoff::Output) {
        putInBandOrder(expected, width, height);
    }
    return sameBits(expected, actual);
}

// Lengths around the vector widths (4, 8, 16) and twice them, the row kernels'
// deinterleaving step, and the strips' interior of rows 4 .. n - 5.
const std::vector<int> LENGTHS = {5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                                  18, 19, 20, 23, 24, 31, 32, 33, 40, 47, 48, 49, 64, 65, 67};

// Zeros of both signs only: every sum is then a sum of zeros, whose sign shows
// where it starts from.
float randomZero(std::mt19937& random) { return std::uniform_int_distribution<int>(0, 1)(random) ? 0.0f : -0.0f; }

using WaveletPasses = KernelCheck;

TEST_P(WaveletPasses, MatchThePortablePassesBitForBit) {
    for (const Pass& pass : PASSES) {
        for (const int width : LENGTHS) {
            for (const int height : LENGTHS) {
                const int stride = width + 3;
                GuardedPlane<float> expected(width, height, stride);
                const bool zeros = (width + height) % 5 == 0;
                expected.fill([&] { return zeros ? randomZero(random) : randomCoefficient(random); });
                GuardedPlane<float> actual = expected;
                ASSERT_TRUE(runBoth(pass, portable(), checked(), expected, actual, width, height, FILTER_BANK_TAPS))
                    << pass.name << " " << width << "x" << height << (zeros ? " of zeros" : "");
            }
        }
    }
}

// The plane's line buffers are sized for its longest side: a pass over a smaller
// region, as at the coarser levels, leaves them larger than that region's lines.
TEST_P(WaveletPasses, MatchOnARegionOfALargerPlane) {
    const int width = 61;
    const int height = 45;
    const int stride = 80;
    for (const Pass& pass : PASSES) {
        GuardedPlane<float> expected(width, height, stride);
        expected.fill([&] { return randomCoefficient(random); });
        GuardedPlane<float> actual = expected;
        ASSERT_TRUE(runBoth(pass, portable(), checked(), expected, actual, 31, 23, FILTER_BANK_TAPS)) << pass.name;
    }
}

// The single-row steps of the first and last row pass, in place, on every length.
TEST_P(WaveletPasses, RowStepsMatchThePortableSteps) {
    for (const auto step : {&WaveletKernels::analyzeRow, &WaveletKernels::synthesizeRow}) {
        for (const int n : LENGTHS) {
            GuardedPlane<float> expected(n, 1, n);
            expected.fill([&] { return randomCoefficient(random); });
            GuardedPlane<float> actual = expected;
            ExactLineBuffers portableLines(n);
            ExactLineBuffers checkedLines(n);
            (portable().wavelet->*step)(expected.data(), expected.data(), n, portableLines.view(), FILTER_BANK_TAPS);
            (checked().wavelet->*step)(actual.data(), actual.data(), n, checkedLines.view(), FILTER_BANK_TAPS);
            ASSERT_TRUE(sameBits(expected, actual))
                << (step == &WaveletKernels::analyzeRow ? "analyzeRow " : "synthesizeRow ") << n;
        }
    }
}

// One level forward and one inverse, rows and columns together, on sizes that
// take several tiles of columns and leave columns over for narrower lanes.
TEST_P(WaveletPasses, WholeLevelsMatchThePortableLevels) {
    const std::pair<int, int> sizes[] = {{300, 9}, {261, 13}, {133, 70}, {9, 140}, {5, 5}};
    for (const auto& [width, height] : sizes) {
        for (const bool forward : {true, false}) {
            GuardedPlane<float> expected(width, height, width + 9);
            expected.fill([&] { return randomCoefficient(random); });
            GuardedPlane<float> actual = expected;
            ExactLineBuffers portableLines(std::max(width, height));
            ExactLineBuffers checkedLines(std::max(width, height));
            int lowWidths[1], highWidths[1], lowHeights[1], highHeights[1];
            if (forward) {
                decomposePlane(*portable().wavelet, expected.data(), expected.stride, width, height, 1,
                               portableLines.view(), FILTER_BANK_TAPS);
                decomposePlane(*checked().wavelet, actual.data(), actual.stride, width, height, 1,
                               checkedLines.view(), FILTER_BANK_TAPS);
            } else {
                reconstructPlane(*portable().wavelet, expected.data(), expected.stride, width, height, 1,
                                 portableLines.view(), lowWidths, highWidths, lowHeights, highHeights, FILTER_BANK_TAPS);
                reconstructPlane(*checked().wavelet, actual.data(), actual.stride, width, height, 1,
                                 checkedLines.view(), lowWidths, highWidths, lowHeights, highHeights, FILTER_BANK_TAPS);
            }
            ASSERT_TRUE(sameBits(expected, actual)) << width << "x" << height << (forward ? " forward" : " inverse");
        }
    }
}

// The rows a plane's last inverse level gives away, in the order given.
struct GivenRows {
    int width;
    std::vector<int> order;
    std::vector<float> samples;

    static void take(void* context, int y, const float* row) {
        auto& self = *static_cast<GivenRows*>(context);
        self.order.push_back(y);
        self.samples.insert(self.samples.end(), row, row + self.width);
    }
};

enum class Addends { None, InPlace, Apart };

// A target that drops the first rows and columns of a level's own rows.
struct TargetCase {
    int firstRow;
    int firstColumn;
    Addends addends;
    int ringRows;        // 0 for a plane of rows
    int addendRingRows;  // the same, of addends apart
    bool streaming;
};

// All ones for a plane of rows, or the mask of a ring of them.
int rowMask(int ringRows) { return ringRows > 0 ? ringRows - 1 : -1; }

// The last inverse level with its steps over several calls (the portable one's
// too): every row once, in order, the same as the portable whole level's; and
// into a target that drops the first rows and columns, as they are or added to
// addends (in place or apart), into a plane of rows, a ring or a single row,
// streaming or not:
// each sample once (the last vector of a row overlaps the one before), nothing
// past the width or the rows.
TEST_P(WaveletPasses, LastLevelPutsThePortableRowsIntoItsTarget) {
    const std::pair<int, int> sizes[] = {{300, 9}, {133, 70}, {9, 140}, {12, 13}, {5, 5}, {6, 8}, {38, 7}};
    const TargetCase targets[] = {{1, 1, Addends::None, 0, 0, false},    {0, 3, Addends::InPlace, 0, 0, false},
                                  {1, 1, Addends::InPlace, 0, 0, true},  {2, 0, Addends::Apart, 0, 0, true},
                                  {0, 17, Addends::InPlace, 0, 0, false}, {1, 2, Addends::Apart, 4, 0, false},
                                  {0, 1, Addends::Apart, 1, 0, false},   {0, 0, Addends::None, 0, 0, true},
                                  {1, 0, Addends::Apart, 0, 4, true},    {0, 2, Addends::Apart, 2, 4, false}};
    for (const auto& [width, height] : sizes) {
        GuardedPlane<float> input(width, height, width + 9);
        input.fill([&] { return randomCoefficient(random); });
        const int steps = (height + 1) >> 1;
        GivenRows expected{width, {}, {}};
        GuardedPlane<float> whole = input;
        ExactLineBuffers lines(std::max(width, height));
        portable().wavelet->synthesizeLevelGivingRows(
            whole.data(), whole.stride, width, height, 0, steps, lines.view(), FILTER_BANK_TAPS,
            {{lines.view().tempIn, 0, 0}, {}, 0, 0, false, GivenRows::take, &expected});
        std::vector<int> natural(static_cast<std::size_t>(height));
        std::iota(natural.begin(), natural.end(), 0);
        ASSERT_EQ(expected.order, natural) << width << "x" << height;
        for (const Kernels* kernels : {&portable(), &checked()}) {
            const auto levelSteps = [&](const RowTarget& target) {
                GuardedPlane<float> plane = input;
                inStepRanges(steps, [&](int first, int end) {
                    kernels->wavelet->synthesizeLevelGivingRows(plane.data(), plane.stride, width, height, first,
                                                                end, lines.view(), FILTER_BANK_TAPS, target);
                });
            };
            const std::string name = std::to_string(width) + "x" + std::to_string(height) + " " +
                                     simdLevelName(kernels->level);
            GivenRows actual{width, {}, {}};
            levelSteps({{lines.view().tempIn, 0, 0}, {}, 0, 0, false, GivenRows::take, &actual});
            ASSERT_EQ(actual.order, natural) << name;
            ASSERT_EQ(0, std::memcmp(actual.samples.data(), expected.samples.data(),
                                     sizeof(float) * expected.samples.size()))
                << name;
            for (const TargetCase& target : targets) {
                const int kept = width - target.firstColumn;
                const int rows = height - target.firstRow;
                if (kept <= 0 || rows <= 0) {
                    continue;
                }
                GuardedPlane<float> out(kept, target.ringRows > 0 ? target.ringRows : rows, kept + 5);
                out.fill([&] { return randomCoefficient(random); });
                const GuardedPlane<float> before = out;
                GuardedPlane<float> apart(kept, target.addendRingRows > 0 ? target.addendRingRows : rows, kept + 3);
                apart.fill([&] { return randomCoefficient(random); });
                GuardedPlane<float>* addends = target.addends == Addends::InPlace ? &out
                                               : target.addends == Addends::Apart ? &apart
                                                                                  : nullptr;
                GuardedPlane<float> want(kept, rows, kept);
                for (int y = 0; y < rows; ++y) {
                    for (int x = 0; x < kept; ++x) {
                        const float sample = expected.samples[static_cast<std::size_t>(
                            (y + target.firstRow) * width + x + target.firstColumn)];
                        const int addendRow = addends == &apart ? y & rowMask(target.addendRingRows) : y;
                        want.at(x, y) = addends ? addends->at(x, addendRow) + sample : sample;
                    }
                }
                GivenRows given{kept, {}, {}};
                const RowSet addendRows =
                    addends ? RowSet{addends->data(), addends->stride,
                                     addends == &apart ? rowMask(target.addendRingRows) : rowMask(target.ringRows)}
                            : RowSet{};
                levelSteps({{out.data(), out.stride, rowMask(target.ringRows)}, addendRows, target.firstRow,
                            target.firstColumn, target.streaming, GivenRows::take, &given});
                const std::string where = name + ", from row " + std::to_string(target.firstRow) + ", column " +
                                          std::to_string(target.firstColumn) + ", " +
                                          std::to_string(target.ringRows) + " ring rows";
                std::vector<int> taken(static_cast<std::size_t>(rows));
                std::iota(taken.begin(), taken.end(), 0);
                ASSERT_EQ(given.order, taken) << where;
                for (int y = 0; y < rows; ++y) {
                    ASSERT_EQ(0, std::memcmp(&given.samples[static_cast<std::size_t>(y * kept)], &want.at(0, y),
                                             sizeof(float) * static_cast<std::size_t>(kept)))
                        << where << ", row " << y;
                }
                if (target.ringRows == 0) {
                    // Guards and the stride's padding untouched, the rows as given.
                    GuardedPlane<float> plane = before;
                    plane.fill([&, i = 0]() mutable {
                        const int x = i % kept;
                        const int y = i++ / kept;
                        return want.at(x, y);
                    });
                    ASSERT_TRUE(sameBits(plane, out)) << where;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, WaveletPasses, testing::ValuesIn(CHECKED_LEVELS), levelTestName);

}  // namespace
}  // namespace hushlet
