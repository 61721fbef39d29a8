// The threshold the filter uses when a script leaves it out: the least-risk
// threshold of the plane (threshold_choice.h), times a factor that measurement on
// noisy photographs found best for the rule, the strength and the number of
// shifts (tools/sweep-auto-threshold.sh; the README shows its table), times the
// script's own factor. A fixed multiple of the noise does not serve: the best
// threshold is three times the noise on smooth pictures and near the noise itself
// on finely textured ones.
#pragma once

namespace hushlet {

// Thresholds are rounded to hundredths on the 8-bit scale, so that the reported
// number given as the threshold gives the same output bit for bit; this is the
// least of them, which a plane without noise gets.
inline constexpr double MIN_AUTO_THRESHOLD = 0.01;

// The measured factor on the least-risk threshold for method (0 hard, 1 soft,
// else garrote) at percent, for the average of shifts x shifts offsets.
double measuredThresholdFactor(int method, double percent, int shifts);

// leastRisk on the 8-bit scale; the result too.
double automaticThreshold(double leastRisk, int method, float percent, int shifts, float factor);

}  // namespace hushlet
