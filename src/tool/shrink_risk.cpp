#include "shrink_risk.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "filter_bank.h"
#include "level_sizes.h"

namespace hushlet::tool {

namespace {

// Half the width of the window over which the hard rule's jump counts the
// coefficients near the threshold, in units of the band's noise.
constexpr double JUMP_WINDOW = 0.25;

template <size_t N>
std::vector<double> tapsOf(const std::array<float, N>& taps) {
    return {taps.begin(), taps.end()};
}

std::vector<double> convolveUpsampled(const std::vector<double>& filter, const std::vector<double>& taps, int step) {
    std::vector<double> result(filter.size() + (taps.size() - 1) * static_cast<size_t>(step));
    for (size_t i = 0; i < filter.size(); ++i) {
        for (size_t k = 0; k < taps.size(); ++k)
            result[i + k * static_cast<size_t>(step)] += filter[i] * taps[k];
    }
    return result;
}

double energyOf(const std::vector<double>& filter) {
    double energy = 0;
    for (const double tap : filter)
        energy += tap * tap;
    return energy;
}

// For one dimension: the energies of the equivalent filters of the low and the
// high band of each level, finest first, through the given low and high taps.
struct LevelEnergies {
    std::vector<double> low;
    std::vector<double> high;
};

LevelEnergies levelEnergies(const std::vector<double>& lowTaps, const std::vector<double>& highTaps, int levels) {
    LevelEnergies energies;
    std::vector<double> low = {1.0};
    for (int level = 0; level < levels; ++level) {
        energies.high.push_back(energyOf(convolveUpsampled(low, highTaps, 1 << level)));
        low = convolveUpsampled(low, lowTaps, 1 << level);
        energies.low.push_back(energyOf(low));
    }
    return energies;
}

struct Band {
    int left;
    int top;
    int width;
    int height;
    double noiseVariance;  // of its coefficients, for unit noise in the samples
    double errorWeight;    // squared error in the samples per unit squared error of a coefficient
};

std::vector<Band> bandsOf(int width, int height, int levels) {
    const LevelEnergies analysis = levelEnergies(tapsOf(DECOMP_LOW), tapsOf(DECOMP_HIGH), levels);
    const LevelEnergies synthesis = levelEnergies(tapsOf(RECON_LOW), tapsOf(RECON_HIGH), levels);
    std::vector<Band> bands;
    int w = width;
    int h = height;
    for (size_t level = 0; level < static_cast<size_t>(levels); ++level) {
        const int lw = lowBandLength(w);
        const int lh = lowBandLength(h);
        // Rows filtered high and columns low, and so on; energies multiply.
        const auto gains = [&](bool rowsHigh, bool columnsHigh) {
            const double a = (rowsHigh ? analysis.high : analysis.low)[level] *
                             (columnsHigh ? analysis.high : analysis.low)[level];
            const double s = (rowsHigh ? synthesis.high : synthesis.low)[level] *
                             (columnsHigh ? synthesis.high : synthesis.low)[level];
            return std::pair{a, s};
        };
        const auto add = [&](int left, int top, int bw, int bh, std::pair<double, double> g) {
            if (bw > 0 && bh > 0)
                bands.push_back({left, top, bw, bh, g.first, g.second});
        };
        add(lw, 0, w - lw, lh, gains(true, false));
        add(0, lh, lw, h - lh, gains(false, true));
        add(lw, lh, w - lw, h - lh, gains(true, true));
        w = lw;
        h = lh;
    }
    const size_t last = static_cast<size_t>(levels) - 1;
    bands.push_back({0, 0, w, h, analysis.low[last] * analysis.low[last], synthesis.low[last] * synthesis.low[last]});
    return bands;
}

// The risk of one band's coefficients, sorted by magnitude, at every candidate.
void addBandRisk(const std::vector<double>& magnitudes, double variance, double weight, int64_t method, double p,
                 const std::vector<double>& candidates, std::vector<double>& risks) {
    const size_t n = magnitudes.size();
    const size_t count = candidates.size();
    // Above each candidate: how many, and the sum of 1 / v^2, summed from the top.
    std::vector<double> inverseAbove(count);
    std::vector<size_t> above(count);
    {
        size_t i = n;
        double inverse = 0;
        for (size_t c = count; c-- > 0;) {
            while (i > 0 && magnitudes[i - 1] > candidates[c]) {
                --i;
                inverse += 1.0 / (magnitudes[i] * magnitudes[i]);
            }
            inverseAbove[c] = inverse;
            above[c] = n - i;
        }
    }
    const double window = JUMP_WINDOW * std::sqrt(variance);
    size_t i = 0;
    size_t nearLow = 0;
    size_t nearHigh = 0;
    double squaresBelow = 0;
    for (size_t c = 0; c < count; ++c) {
        const double t = candidates[c];
        while (i < n && magnitudes[i] <= t) {
            squaresBelow += magnitudes[i] * magnitudes[i];
            ++i;
        }
        const double below = static_cast<double>(n - above[c]);
        const double over = static_cast<double>(above[c]);
        // Below the threshold every rule scales by 1 - p.
        double risk = p * p * squaresBelow + 2 * variance * (1 - p) * below;
        if (method == 0) {
            while (nearLow < n && magnitudes[nearLow] <= t - window)
                ++nearLow;
            while (nearHigh < n && magnitudes[nearHigh] <= t + window)
                ++nearHigh;
            const double density = static_cast<double>(nearHigh - nearLow) / (2 * window);
            risk += 2 * variance * over + 2 * variance * p * t * density;
        } else if (method == 1) {
            risk += p * p * t * t * over + 2 * variance * over;
        } else {
            const double k = p * t * t;
            risk += k * k * inverseAbove[c] + 2 * variance * (over + k * inverseAbove[c]);
        }
        risks[c] += weight * risk;
    }
}

}  // namespace

void addShrinkRisk(const std::vector<float>& coefficients, int width, int height, int levels, double sigma,
                   int64_t method, double percent, const std::vector<double>& candidates,
                   std::vector<double>& risks) {
    const double p = percent * 0.01;
    const std::vector<Band> bands = bandsOf(width, height, levels);
    for (size_t b = 0; b < bands.size(); ++b) {
        const Band& band = bands[b];
        // The soft rule leaves the coarsest approximation as it is.
        if (method == 1 && b + 1 == bands.size())
            continue;
        std::vector<double> magnitudes;
        magnitudes.reserve(static_cast<size_t>(band.width) * static_cast<size_t>(band.height));
        for (int y = band.top; y < band.top + band.height; ++y) {
            const float* row = coefficients.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
            for (int x = band.left; x < band.left + band.width; ++x)
                magnitudes.push_back(std::fabs(static_cast<double>(row[x])));
        }
        std::sort(magnitudes.begin(), magnitudes.end());
        addBandRisk(magnitudes, sigma * sigma * band.noiseVariance, band.errorWeight, method, p, candidates, risks);
    }
}

}  // namespace hushlet::tool
