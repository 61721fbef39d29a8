#include "automatic_threshold.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace hushlet {

namespace {

struct MeasuredFactor {
    double percent;
    double factor;
};

using FactorsByMethod = std::array<std::array<MeasuredFactor, 2>, 3>;

// By method (hard, soft, garrote), at the strengths measured, in increasing
// percent. Below 85 percent the factor hardly moves, so the one at 85 serves.
constexpr FactorsByMethod SINGLE_PASS_FACTORS = {{
    {{{85.0, 0.94}, {100.0, 0.94}}},
    {{{85.0, 0.90}, {100.0, 0.88}}},
    {{{85.0, 0.93}, {100.0, 0.92}}},
}};
// The shifted average removes more of the noise at a given threshold, so it
// does best a little lower; measured with 2 x 2 shifts, and 4 x 4 shifts
// suggest the same within 0.01.
constexpr FactorsByMethod SHIFTED_FACTORS = {{
    {{{85.0, 0.92}, {100.0, 0.88}}},
    {{{85.0, 0.90}, {100.0, 0.87}}},
    {{{85.0, 0.93}, {100.0, 0.90}}},
}};

}  // namespace

double measuredThresholdFactor(int method, double percent, int shifts) {
    const FactorsByMethod& table = shifts > 1 ? SHIFTED_FACTORS : SINGLE_PASS_FACTORS;
    const auto& measured = table[static_cast<std::size_t>(method == 0 || method == 1 ? method : 2)];
    if (percent <= measured.front().percent) {
        return measured.front().factor;
    }
    for (std::size_t i = 1; i < measured.size(); ++i) {
        if (percent <= measured[i].percent) {
            const double along = (percent - measured[i - 1].percent) / (measured[i].percent - measured[i - 1].percent);
            return measured[i - 1].factor + along * (measured[i].factor - measured[i - 1].factor);
        }
    }
    return measured.back().factor;
}

double automaticThreshold(double leastRisk, int method, float percent, int shifts, float factor) {
    const double scaled =
        static_cast<double>(factor) * measuredThresholdFactor(method, static_cast<double>(percent), shifts) * leastRisk;
    return std::max(MIN_AUTO_THRESHOLD, std::round(scaled * 100.0) / 100.0);
}

}  // namespace hushlet
