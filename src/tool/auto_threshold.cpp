/*
 * Turns the noise estimates of a picture's selected planes into one threshold. chooseAutoThreshold
 * picks the planes, scales a grid of candidates to the largest estimate, and lets each plane add
 * its estimated error to one shared list of risks; the candidate at the minimum, times the
 * interpolated factor and the user's scale, becomes the result. The plane list and the estimates
 * are parallel, so both must keep their order throughout. Results stay on the 8-bit scale, while
 * the risks are computed in the samples' own units.
 */
#include "auto_threshold.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

#include "filter_settings.h"
#include "noise_estimate.h"
#include "shrink_risk.h"

namespace hushlet::tool {

namespace {

// Thresholds tried, up to this many times the noisiest plane's deviation.
constexpr double CANDIDATE_RANGE = 10.0;
constexpr int CANDIDATE_STEPS = 1000;

struct MeasuredFactor {
    double percent;
    double factor;
};

// By method, at the strengths measured, in increasing percent; the README shows
// the sweep that chose them. Below 85 percent the factor hardly moves (0.90 to
// 0.95 at 50 and 70), so the one at 85 serves.
constexpr std::array<std::array<MeasuredFactor, 2>, 3> MEASURED_FACTORS = {{
    {{{85.0, 0.95}, {100.0, 0.96}}},  // hard
    {{{85.0, 0.92}, {100.0, 0.92}}},  // soft
    {{{85.0, 0.94}, {100.0, 0.95}}},  // garrote
}};

// As the filter limits them: sized on a chroma plane whenever one is selected.
int levelsFor(const Picture& first, const std::vector<int>& planes, int64_t nsteps) {
    // One subsampled plane is enough to lower the limit for all: at 4:2:0, a 1920x1080 picture
    // with plane 1 selected is sized on 960x540.
    const bool sizeOnChroma = std::any_of(planes.begin(), planes.end(), [](int plane) { return plane > 0; });
    const int sizing = sizeOnChroma ? 1 : 0;
    // Fewer than one is the filter's to refuse.
    const int asked = static_cast<int>(std::clamp<int64_t>(nsteps, 1, INT_MAX));
    return limitLevels(asked, planeWidth(first.format, first.width, sizing),
                       planeHeight(first.format, first.height, sizing));
}

double roundToHundredths(double value) {
    return std::round(value * 100.0) / 100.0;
}

}  // namespace

// Interpolates linearly between the measured strengths and holds the end values outside them.
// Garrote at 94 percent lies 9/15 = 0.6 of the way from 85 to 100, giving 0.94 + 0.6 × 0.01 =
// 0.946.
double autoThresholdFactor(int64_t method, double percent) {
    const auto& measured = MEASURED_FACTORS[static_cast<size_t>(method == 0 || method == 1 ? method : 2)];
    if (percent <= measured.front().percent)
        return measured.front().factor;
    for (size_t i = 1; i < measured.size(); ++i) {
        if (percent <= measured[i].percent) {
            const double along = (percent - measured[i - 1].percent) / (measured[i].percent - measured[i - 1].percent);
            return measured[i - 1].factor + along * (measured[i].factor - measured[i - 1].factor);
        }
    }
    return measured.back().factor;
}

// Takes its argument by value because nth_element reorders it, while the caller still indexes its
// own copy by plane. An even count yields the upper middle value: 1.0 and 3.0 give 3.0.
double combinePlaneNoise(std::vector<double> sigmas) {
    if (sigmas.empty())
        return 0;
    const auto middle = sigmas.begin() + static_cast<std::ptrdiff_t>(sigmas.size() / 2);
    std::nth_element(sigmas.begin(), middle, sigmas.end());
    return *middle;
}

AutoThreshold chooseAutoThreshold(const Picture& first, const FilterArguments& filter) {
    std::vector<int> planes;
    if (filter.planes.empty()) {
        for (int plane = 0; plane < countPlanes(first.format); ++plane)
            planes.push_back(plane);
    }
    for (const int64_t plane : filter.planes) {
        if (plane >= 0 && plane < countPlanes(first.format))
            planes.push_back(static_cast<int>(plane));
    }
    const int64_t method = filter.method.value_or(DEFAULT_METHOD);
    const double percent = std::clamp(filter.percent.value_or(DEFAULT_PERCENT), 0.0, 100.0);
    const std::vector<double> sigmas = estimatePictureNoise(first, planes);
    AutoThreshold chosen;
    chosen.sigma = combinePlaneNoise(sigmas);
    chosen.scale = filter.autoThresholdScale.value_or(1.0);
    chosen.threshold = MIN_AUTO_THRESHOLD;
    // The largest estimate, not the reported median, sets the range, so the candidates reach far
    // enough for the noisiest plane. With no noise anywhere the early return leaves leastRisk at 0
    // and the threshold at its minimum.
    const double reference = sigmas.empty() ? 0.0 : *std::max_element(sigmas.begin(), sigmas.end());
    if (reference <= 0)
        return chosen;

    // Candidates on the 8-bit scale, and the risk of each summed over the planes.
    std::vector<double> candidates;
    // Starts at 1, so a threshold of zero is never a candidate. A reference of 2.0 gives steps of
    // 0.02 up to 20.
    for (int step = 1; step <= CANDIDATE_STEPS; ++step)
        candidates.push_back(reference * CANDIDATE_RANGE * step / CANDIDATE_STEPS);
    // For 10-bit samples this is 4, so a candidate of 3.0 is tested as 12 in sample units.
    const double toSamples = std::ldexp(1.0, first.format.bitsPerSample - 8);
    std::vector<double> native;
    for (const double candidate : candidates)
        native.push_back(candidate * toSamples);
    std::vector<double> risks(candidates.size());
    const int levels = levelsFor(first, planes, filter.nsteps.value_or(DEFAULT_NSTEPS));
    for (size_t i = 0; i < planes.size(); ++i) {
        const int width = planeWidth(first.format, first.width, planes[i]);
        const int height = planeHeight(first.format, first.height, planes[i]);
        // A plane too small to transform adds nothing to the risks.
        if (width < MIN_TRANSFORM_SIDE || height < MIN_TRANSFORM_SIDE)
            continue;
        std::vector<float> samples = planeAsFloats(first, planes[i]);
        decomposeSamples(samples, width, height, levels);
        addShrinkRisk(samples, width, height, levels, sigmas[i] * toSamples, method, percent, native, risks);
    }
    // Among equal risks min_element returns the first, which is the smallest threshold.
    const size_t best = static_cast<size_t>(std::min_element(risks.begin(), risks.end()) - risks.begin());
    chosen.leastRisk = candidates[best];
    const double factor = autoThresholdFactor(method, percent);
    // The lower bound is applied after rounding, since a small product could otherwise round to
    // zero.
    chosen.threshold = std::max(MIN_AUTO_THRESHOLD, roundToHundredths(chosen.scale * factor * chosen.leastRisk));
    return chosen;
}

std::string describeAutoThreshold(const AutoThreshold& chosen) {
    std::string option = "auto";
    if (chosen.scale != 1.0) {
        char scale[32];
        // to_chars writes the shortest digits that read back as the same number, and no
        // terminator, hence the string built from its end pointer.
        const auto written = std::to_chars(scale, scale + sizeof scale, chosen.scale);
        option += ":" + std::string(scale, written.ptr);
    }
    char line[160];
    std::snprintf(line, sizeof line, "hushlet: noise sigma %.2f (8-bit scale); threshold %s = %.2f\n", chosen.sigma,
                  option.c_str(), chosen.threshold);
    return line;
}

}  // namespace hushlet::tool
