#include "automatic_threshold.h"

#include <algorithm>
#include <cmath>

namespace hushlet {

namespace {

struct MeasuredFactors {
    double percent;
    FactorsByNoise byNoise;
};

using FactorsByMethod = std::array<std::array<MeasuredFactors, 2>, 3>;

// By method (hard, soft, garrote), at the strengths measured, in increasing
// percent, at each of MEASURED_NOISE_LEVELS. Below 85 percent the factor hardly
// moves, so the one at 85 serves.
constexpr FactorsByMethod SINGLE_PASS_FACTORS = {{
    {{{85.0, {0.93, 0.94, 0.95, 0.94, 0.94}}, {100.0, {0.91, 0.93, 0.95, 0.95, 0.95}}}},
    {{{85.0, {0.86, 0.89, 0.91, 0.91, 0.89}}, {100.0, {0.83, 0.88, 0.90, 0.90, 0.88}}}},
    {{{85.0, {0.90, 0.93, 0.94, 0.94, 0.93}}, {100.0, {0.89, 0.92, 0.93, 0.93, 0.92}}}},
}};
// The shifted average removes more of the noise at a given threshold, so from
// sigma 5 up it does best a little lower; measured with 2 x 2 shifts, and 4 x 4
// shifts suggest the same within 0.03. The hard rule's
// least-risk threshold counts less of its jump for the average
// (threshold_choice.cpp), which leaves it lower than the average's best and
// growing faster with the noise, hence its factor above 1 that falls as the
// noise grows.
constexpr FactorsByMethod SHIFTED_FACTORS = {{
    {{{85.0, {1.27, 1.26, 1.23, 1.17, 1.12}}, {100.0, {1.32, 1.34, 1.31, 1.26, 1.16}}}},
    {{{85.0, {0.90, 0.91, 0.92, 0.90, 0.87}}, {100.0, {0.89, 0.90, 0.89, 0.87, 0.83}}}},
    {{{85.0, {0.94, 0.96, 0.95, 0.92, 0.89}}, {100.0, {0.91, 0.93, 0.92, 0.89, 0.86}}}},
}};

}  // namespace

double factorAtNoise(std::span<const double> levels, std::span<const double> factors, double noise) {
    if (noise <= levels.front()) {
        return factors.front();
    }
    for (std::size_t i = 1; i < levels.size(); ++i) {
        if (noise <= levels[i]) {
            const double along = std::log(noise / levels[i - 1]) / std::log(levels[i] / levels[i - 1]);
            return factors[i - 1] + along * (factors[i] - factors[i - 1]);
        }
    }
    return factors.back();
}

double measuredThresholdFactor(int method, double percent, int shifts, double noise) {
    const auto at = [noise](const FactorsByNoise& factors) {
        return factorAtNoise(MEASURED_NOISE_LEVELS, factors, noise);
    };
    const FactorsByMethod& table = shifts > 1 ? SHIFTED_FACTORS : SINGLE_PASS_FACTORS;
    const auto& measured = table[static_cast<std::size_t>(method == 0 || method == 1 ? method : 2)];
    if (percent <= measured.front().percent) {
        return at(measured.front().byNoise);
    }
    for (std::size_t i = 1; i < measured.size(); ++i) {
        if (percent <= measured[i].percent) {
            const double along = (percent - measured[i - 1].percent) / (measured[i].percent - measured[i - 1].percent);
            const double below = at(measured[i - 1].byNoise);
            return below + along * (at(measured[i].byNoise) - below);
        }
    }
    return at(measured.back().byNoise);
}

double automaticThreshold(double leastRisk, double noise, int method, float percent, int shifts, float factor) {
    const double scaled = static_cast<double>(factor) *
                          measuredThresholdFactor(method, static_cast<double>(percent), shifts, noise) * leastRisk;
    return std::max(MIN_AUTO_THRESHOLD, std::round(scaled * 100.0) / 100.0);
}

}  // namespace hushlet
