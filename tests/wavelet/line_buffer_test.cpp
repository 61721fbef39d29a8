/*
 * Runs extendSymmetric on short number sequences and compares the padding on both sides with
 * mirrors worked out by hand. One parameterized test serves the four combinations of extension
 * kinds: it places the sequence LINE_PAD elements into a buffer, extends it in place, then walks
 * outwards from each end. WholeSample mirrors about the end value itself, HalfSample about the
 * point just beyond it, which repeats the end value.
 */
#include "line_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace hushlet {
namespace {

struct ExtensionCase {
    std::string name;
    Extension left;
    Extension right;
    std::vector<float> sequence;
    // Pad values by distance from the sequence, nearest first.
    std::vector<float> leftPad;
    // Nearest first means left to right in memory here but right to left for leftPad: {2, 3, 4, 5}
    // before the sequence {1, 2, 3, 4, 5} lies in memory as 5 4 3 2, then 1 2 3 4 5.
    std::vector<float> rightPad;
};

class ExtendSymmetric : public testing::TestWithParam<ExtensionCase> {};

TEST_P(ExtendSymmetric, MirrorsIntoBothPadsAndKeepsTheSequence) {
    const ExtensionCase& c = GetParam();
    const int m = static_cast<int>(c.sequence.size());
    // -1 occurs in none of the sequences, so a pad element left unwritten fails its comparison.
    std::vector<float> buffer(static_cast<std::size_t>(m + 2 * LINE_PAD), -1.0f);
    std::copy(c.sequence.begin(), c.sequence.end(), buffer.begin() + LINE_PAD);

    extendSymmetric(buffer.data(), m, c.left, c.right);

    // The expected list sets how far the check goes; pad elements beyond it may hold anything. k =
    // 1 is the neighbour of the first value.
    for (int k = 1; k <= static_cast<int>(c.leftPad.size()); ++k) {
        EXPECT_EQ(buffer[LINE_PAD - k], c.leftPad[k - 1]) << "left pad, distance " << k;
    }
    for (int k = 1; k <= static_cast<int>(c.rightPad.size()); ++k) {
        EXPECT_EQ(buffer[LINE_PAD + m - 1 + k], c.rightPad[k - 1]) << "right pad, distance " << k;
    }
    EXPECT_EQ(std::vector<float>(buffer.begin() + LINE_PAD, buffer.begin() + LINE_PAD + m), c.sequence);
}

constexpr Extension WHOLE = Extension::WholeSample;
constexpr Extension HALF = Extension::HalfSample;

// The short cases check the elements the filters read; the long ones every pad element.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ExtendSymmetric,
    testing::Values(ExtensionCase{"WholeWhole", WHOLE, WHOLE, {1, 2, 3, 4, 5}, {2, 3, 4, 5}, {4, 3, 2, 1}},
                    ExtensionCase{"HalfHalfTwoValues", HALF, HALF, {7, 8}, {7, 8}, {8, 7}},
                    ExtensionCase{"WholeHalf", WHOLE, HALF, {1, 2, 3, 4, 5}, {2, 3, 4, 5}, {5, 4, 3, 2}},
                    ExtensionCase{"HalfWhole", HALF, WHOLE, {1, 2, 3, 4, 5}, {1, 2, 3, 4}, {4, 3, 2, 1}},
                    ExtensionCase{"WholeWholeFullPads",
                                  WHOLE,
                                  WHOLE,
                                  {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
                                  {2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                                  {11, 10, 9, 8, 7, 6, 5, 4, 3, 2}},
                    ExtensionCase{"HalfHalfFullPads",
                                  HALF,
                                  HALF,
                                  {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
                                  {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                                  {12, 11, 10, 9, 8, 7, 6, 5, 4, 3}}),
    [](const testing::TestParamInfo<ExtensionCase>& testInfo) { return testInfo.param.name; });

}  // namespace
}  // namespace hushlet
