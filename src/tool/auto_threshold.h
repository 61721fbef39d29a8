// --threshold auto: one threshold for the whole clip, from the first frame it
// denoises. The noise of each selected plane is estimated; then, among
// thresholds up to ten times the largest estimate, the one whose estimated
// squared error after the filter's own transform, rule and strength is least
// over the planes, times a factor that measurement on noisy photographs found
// best for the rule and strength (tools/sweep-auto-threshold.sh; the README
// shows its table). A fixed multiple of the noise does not serve: the best
// threshold is three times the noise on smooth pictures and near the noise
// itself on finely textured ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture.h"
#include "tool_options.h"

namespace hushlet::tool {

// Thresholds are rounded to hundredths, so that the printed number passed as
// --threshold gives the same output bit for bit; this is the least of them.
constexpr double MIN_AUTO_THRESHOLD = 0.01;

// All on the 8-bit scale.
struct AutoThreshold {
    double sigma = 0;        // the noise estimate, the median of the selected planes'
    double leastRisk = 0;    // the threshold of least estimated squared error; 0 for a clean picture
    double scale = 1;        // K of auto:K
    double threshold = 0;    // K × the measured factor × leastRisk, as the filter takes it
};

// The measured factor on the least-risk threshold for method (0 hard, 1 soft,
// 2 garrote; anything else counts as garrote, as in the filter) at percent.
double autoThresholdFactor(int64_t method, double percent);

// The one noise figure for a clip whose planes have these estimates.
double combinePlaneNoise(std::vector<double> sigmas);

// From the selected planes of the first picture, for filter's method, percent and
// K (autoThresholdScale, which must be set); the filter's defaults where the
// arguments are absent. Plane indices beyond the picture are left to the filter
// to refuse.
AutoThreshold chooseAutoThreshold(const Picture& first, const FilterArguments& filter);

// The line that reports the choice on standard error, with its newline.
std::string describeAutoThreshold(const AutoThreshold& chosen);

}  // namespace hushlet::tool
