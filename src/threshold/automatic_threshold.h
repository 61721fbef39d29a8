// The threshold the filter uses when a script leaves it out: the least-risk
// threshold of the plane (threshold_choice.h), times a factor that measurement on
// noisy photographs found best for the rule, the strength, the number of shifts
// and the plane's estimated noise (tools/sweep-auto-threshold.sh; the README
// shows its table), times the script's own factor. A fixed multiple of the noise
// does not serve: the best threshold is three times the noise on smooth pictures
// and near the noise itself on finely textured ones.
#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace hushlet {

// Thresholds are rounded to hundredths on the 8-bit scale, so that the reported
// number given as the threshold gives the same output bit for bit; this is the
// least of them, which a plane without noise gets.
inline constexpr double MIN_AUTO_THRESHOLD = 0.01;

// The estimated noise (8-bit scale) at which the factors are measured: the median
// estimate over the photographs' planes with Gaussian noise of sigma 2, 3, 5, 10
// and 20 added.
inline constexpr std::size_t NOISE_LEVEL_COUNT = 5;
inline constexpr std::array<double, NOISE_LEVEL_COUNT> MEASURED_NOISE_LEVELS = {2.09, 3.07, 5.06, 10.06, 20.06};

using FactorsByNoise = std::array<double, NOISE_LEVEL_COUNT>;

// The factor at noise from factors measured at levels (increasing), linear in the
// logarithm of the noise between them and held beyond them.
double factorAtNoise(std::span<const double> levels, std::span<const double> factors, double noise);

// The measured factor on the least-risk threshold for method (0 hard, 1 soft,
// else garrote) at percent, for the average of shifts x shifts offsets, at the
// plane's estimated noise on the 8-bit scale.
double measuredThresholdFactor(int method, double percent, int shifts, double noise);

// leastRisk and noise on the 8-bit scale; the result too.
double automaticThreshold(double leastRisk, double noise, int method, float percent, int shifts, float factor);

}  // namespace hushlet
