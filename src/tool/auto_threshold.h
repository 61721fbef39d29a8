// --threshold auto: one threshold for the whole clip, from the noise of the first
// frame it denoises, times a factor for the shrinkage rule and strength. The
// factors were chosen by measurement on noisy photographs
// (tools/sweep-auto-threshold.sh, whose table the README shows).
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

// The threshold over the noise's standard deviation that suits method (0 hard,
// 1 soft, 2 garrote; anything else counts as garrote, as in the filter) at percent.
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
