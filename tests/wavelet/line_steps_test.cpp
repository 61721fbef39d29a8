/*
 * Tests the transform of one line in both directions: analyzeLine splits n samples into a low band
 * followed by a high band, and synthesizeLine merges them again. Impulses pin down single taps and
 * the mirroring at the ends, a constant line checks the gain of each band, and random lines check
 * that the two steps undo each other. A line is loaded into tempIn and the result read from
 * tempOut; a round trip copies it back to tempIn in between.
 */
#include "line_steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "filled_bank.h"
#include "line_buffers.h"

namespace hushlet {
namespace {

struct LineCase {
    std::string name;
    // For analysis these are samples; for synthesis, the (n + 1) >> 1 low-band coefficients
    // followed by the high band, so index 3 is the first high coefficient at both n = 5 and n = 6.
    std::vector<float> input;
    std::vector<float> expected;
};

std::string caseName(const testing::TestParamInfo<LineCase>& info) { return info.param.name; }

constexpr const auto& DL = DECOMP_LOW;
constexpr const auto& DH = DECOMP_HIGH;
constexpr const auto& RL = RECON_LOW;
constexpr const auto& RH = RECON_HIGH;

// These values follow exactly from the taps, so they are compared exactly.
class AnalyzeLine : public testing::TestWithParam<LineCase> {};

// An impulse at position 0 picks out the tap lying over it: low coefficient i is centred on sample
// 2i and high coefficient i on 2i + 1, so low 1 sees it under DL[2] and high 0 under DH[2].
TEST_P(AnalyzeLine, GivesExactCoefficientsAndKeepsTheLine) {
    const LineCase& c = GetParam();
    const int n = static_cast<int>(c.input.size());
    const FilledBank bank;
    LineBuffers buffers(n);
    buffers.load(c.input);

    analyzeLine(buffers.tempIn.data(), buffers.tempOut.data(), n, (n + 1) >> 1, bank.view());

    EXPECT_EQ(buffers.line(buffers.tempOut), c.expected);
    EXPECT_EQ(buffers.line(buffers.tempIn), c.input);
}

// At n = 5 the whole-sample mirror at the right end puts the impulse back at
// position 8, under the outermost tap of the third low-band coefficient.
INSTANTIATE_TEST_SUITE_P(Impulses, AnalyzeLine,
                         testing::Values(LineCase{"OfFive", {1, 0, 0, 0, 0}, {DL[4], DL[2], 2 * DL[0], DH[2], DH[0]}},
                                         LineCase{"OfSix", {1, 0, 0, 0, 0, 0}, {DL[4], DL[2], DL[0], DH[2], DH[0], 0}}),
                         caseName);

// The last sample of HighOfSix is doubled by the other end: with three high coefficients mirrored
// about the last one, d[4] = d[0], and both lie four positions from sample 5.
class SynthesizeLine : public testing::TestWithParam<LineCase> {};

TEST_P(SynthesizeLine, GivesExactSamplesAndOnlyReadsItsInput) {
    const LineCase& c = GetParam();
    const int n = static_cast<int>(c.input.size());
    const FilledBank bank;
    LineBuffers buffers(n);
    // A plain number instead of NaN, since NaN never equals itself and would fail the comparison
    // of the whole buffer below. That comparison includes the pads, and a pad value read into a
    // sum would shift it away from the expected sample.
    std::fill(buffers.tempIn.begin(), buffers.tempIn.end(), 99.0f);
    buffers.load(c.input);
    const std::vector<float> tempInBefore = buffers.tempIn;

    synthesizeLine(buffers.tempIn.data(), buffers.tempOut.data(), buffers.temp2.data(), n, bank.view());

    EXPECT_EQ(buffers.line(buffers.tempOut), c.expected);
    EXPECT_EQ(buffers.tempIn, tempInBefore);
}

// The sums are written in the order the step must add them: increasing band
// position. The half-sample mirror at the start of the high band gives d[-1] = d[0],
// hence the doubled first sample; the fourth sample at n = 5 is the one sum of three
// terms, where the order shows.
INSTANTIATE_TEST_SUITE_P(
    Impulses, SynthesizeLine,
    testing::Values(LineCase{"LowOfSix", {1, 0, 0, 0, 0, 0}, {RL[3], RL[2], RL[1], RL[0], 0, 0}},
                    LineCase{"HighOfSix",
                             {0, 0, 0, 1, 0, 0},
                             {2 * RH[3], RH[2] + RH[4], RH[1] + RH[3], RH[0] + RH[2], RH[1], 2 * RH[0]}},
                    LineCase{"HighOfFive",
                             {0, 0, 0, 1, 0},
                             {2 * RH[3], RH[2] + RH[4], RH[1] + RH[3], (RH[0] + RH[2]) + RH[0], 2 * RH[1]}}),
    caseName);

TEST(LineSteps, ConstantLineAnalysesToScaledLowBandAndBack) {
    const FilledBank bank;
    for (const int n : {9, 10}) {
        for (const float c : {1.0f, 200.0f}) {
            SCOPED_TRACE(testing::Message() << "n " << n << ", value " << c);
            LineBuffers buffers(n);
            buffers.load(std::vector<float>(static_cast<std::size_t>(n), c));
            const int lowSize = (n + 1) >> 1;

            analyzeLine(buffers.tempIn.data(), buffers.tempOut.data(), n, lowSize, bank.view());
            const std::vector<float> coefficients = buffers.line(buffers.tempOut);
            for (int i = 0; i < n; ++i) {
                if (i < lowSize) {
                    // The bounds scale with c, as rounding error does: at c = 200 a low
                    // coefficient must lie within 2e-4 of about 282.84 and a high one below 2e-5.
                    EXPECT_NEAR(coefficients[i], std::sqrt(2.0f) * c, 1e-6f * c) << "low " << i;
                } else {
                    EXPECT_LT(std::fabs(coefficients[i]), 1e-7f * c) << "high " << i - lowSize;
                }
            }

            buffers.load(coefficients);
            synthesizeLine(buffers.tempIn.data(), buffers.tempOut.data(), buffers.temp2.data(), n, bank.view());
            for (const float sample : buffers.line(buffers.tempOut)) {
                EXPECT_NEAR(sample, c, 1e-6f * c);
            }
        }
    }
}

class LineRoundTrip : public testing::TestWithParam<int> {};

TEST_P(LineRoundTrip, SynthesisRestoresAnalysedSamples) {
    const int n = GetParam();
    const FilledBank bank;
    LineBuffers buffers(n);
    std::mt19937 random(static_cast<std::mt19937::result_type>(n));
    std::uniform_real_distribution<float> sampleValue(0.0f, 255.0f);
    std::vector<float> samples(static_cast<std::size_t>(n));
    for (float& sample : samples) {
        sample = sampleValue(random);
    }
    buffers.load(samples);

    analyzeLine(buffers.tempIn.data(), buffers.tempOut.data(), n, (n + 1) >> 1, bank.view());
    buffers.load(buffers.line(buffers.tempOut));
    synthesizeLine(buffers.tempIn.data(), buffers.tempOut.data(), buffers.temp2.data(), n, bank.view());

    const std::vector<float> restored = buffers.line(buffers.tempOut);
    for (int i = 0; i < n; ++i) {
        // Floats between 128 and 256 lie about 1.5e-5 apart, so this allows roughly 16 such steps
        // for the two filterings.
        EXPECT_NEAR(restored[i], samples[i], 2.5e-4f) << "sample " << i;
    }
}

// Odd lengths leave the low band one longer, 1079 giving 540 and 539, and change the kind of
// mirror the bands need at the right end.
INSTANTIATE_TEST_SUITE_P(OddAndEvenLengths, LineRoundTrip,
                         testing::Values(5, 6, 7, 8, 9, 10, 11, 12, 13, 21, 22, 135, 256, 1079, 1920));

}  // namespace
}  // namespace hushlet
