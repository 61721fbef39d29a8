/*
 * Checks that the threshold picked by the risk estimate costs little more than the best one found
 * by measuring. Two scenes come from calls that differ only in the noise argument, one clean and
 * one noisy. addShrinkRisk gets just the decomposed noisy plane and fills one risk per candidate,
 * while trueError denoises at each candidate and compares with the clean plane. The two lists run
 * parallel to the candidates, so the index of the least risk also finds its true error.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "filter_bank.h"
#include "level_sizes.h"
#include "line_buffer.h"
#include "noise_estimate.h"
#include "noise_fixture.h"
#include "plane_transform.h"
#include "shrink_risk.h"
#include "shrink_rules.h"

namespace hushlet::tool {
namespace {

using namespace testing;

constexpr int WIDTH = 256;
constexpr int HEIGHT = 192;
constexpr int LEVELS = 4;
constexpr double SIGMA = 10;

// The squared error against the clean plane after the filter's own steps:
// forward transform, the rule, inverse transform.
double trueError(const std::vector<float>& clean, const std::vector<float>& noisy, int method, float threshold,
                 float percent) {
    // A copy, because the decomposition, the rule and the reconstruction all work in place and the
    // caller passes the same noisy plane for each candidate.
    std::vector<float> plane = noisy;
    decomposeSamples(plane, WIDTH, HEIGHT, LEVELS);
    if (method == 0)
        shrinkHard(plane.data(), WIDTH, WIDTH, HEIGHT, threshold, percent);
    else if (method == 1)
        shrinkSoft(plane.data(), WIDTH, WIDTH, HEIGHT, LEVELS, threshold, percent);
    else
        shrinkGarrote(plane.data(), WIDTH, WIDTH, HEIGHT, threshold, percent);
    // Sized from WIDTH, the longer side here (256 against 192), with LINE_PAD at both ends.
    std::vector<float> tempIn(WIDTH + 2 * LINE_PAD);
    std::vector<float> tempOut(tempIn.size());
    std::vector<float> temp2(tempIn.size());
    // Four arrays with one entry per level, handed over uninitialized: reconstructPlane has to
    // fill them before it reads them.
    int sizes[4][LEVELS];
    const FilterBank bank = FILTER_BANK_TAPS;
    reconstructPlane(plane.data(), WIDTH, WIDTH, HEIGHT, LEVELS, tempIn.data(), tempOut.data(), temp2.data(),
                     sizes[0], sizes[1], sizes[2], sizes[3], bank);
    double error = 0;
    for (size_t i = 0; i < plane.size(); ++i) {
        const double difference = static_cast<double>(plane[i]) - static_cast<double>(clean[i]);
        error += difference * difference;
    }
    return error;
}

// Within 5 percent of squared error, 0.2 dB: a rule's slope or jump left out of
// the estimate costs 7 to 80 percent here.
TEST(ToolShrinkRisk, ItsLeastRiskCostsLittleMoreThanTheBestThresholdForEveryRule) {
    const std::vector<float> clean = planeAsFloats(makeNoisyScene(Scene::TEXTURED, 8, WIDTH, HEIGHT, 0, 3), 0);
    const std::vector<float> noisy = planeAsFloats(makeNoisyScene(Scene::TEXTURED, 8, WIDTH, HEIGHT, SIGMA, 3), 0);
    std::vector<float> decomposed = noisy;
    decomposeSamples(decomposed, WIDTH, HEIGHT, LEVELS);
    std::vector<double> candidates;
    // From a quarter of SIGMA to six times SIGMA: step 1 gives 2.5 and step 24 gives 60.
    for (int step = 1; step <= 24; ++step)
        candidates.push_back(SIGMA * 0.25 * step);
    for (const int method : {0, 1, 2}) {
        for (const double percent : {50.0, 85.0, 100.0}) {
            std::vector<double> risks(candidates.size());
            // The risks start at zero for each pair of method and percent. The decomposed plane is
            // shared by all nine calls, so the test relies on it staying unchanged.
            addShrinkRisk(decomposed, WIDTH, HEIGHT, LEVELS, SIGMA, method, percent, candidates, risks);
            std::vector<double> errors;
            for (const double candidate : candidates)
                errors.push_back(trueError(clean, noisy, method, static_cast<float>(candidate),
                                           static_cast<float>(percent)));
            const auto chosen = std::min_element(risks.begin(), risks.end()) - risks.begin();
            const double best = *std::min_element(errors.begin(), errors.end());
            // With a best error of 1000, the chosen threshold may cost up to 1050. It need not be
            // the best candidate itself.
            EXPECT_LE(errors[static_cast<size_t>(chosen)], 1.05 * best)
                << "method " << method << ", percent " << percent << ": threshold " << candidates[chosen];
        }
    }
}

}  // namespace
}  // namespace hushlet::tool
