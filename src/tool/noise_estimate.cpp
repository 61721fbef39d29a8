#include "noise_estimate.h"

#include <algorithm>
#include <cmath>

#include "filter_bank.h"
#include "level_sizes.h"
#include "line_buffer.h"
#include "plane_transform.h"

namespace hushlet::tool {

namespace {

// The median of |x| for x of the standard normal distribution.
constexpr double NORMAL_MEDIAN_MAGNITUDE = 0.6745;

// The diagonal band is the analysis high-pass run over the rows and then over
// the columns; each run multiplies the variance of white noise by the sum of the
// squared taps, so the deviation grows by that sum once.
double diagonalNoiseGain() {
    double tapEnergy = 0;
    for (const float tap : DECOMP_HIGH)
        tapEnergy += static_cast<double>(tap) * static_cast<double>(tap);
    return tapEnergy;
}

}  // namespace

void decomposeSamples(std::vector<float>& plane, int width, int height, int levels) {
    std::vector<float> tempIn(static_cast<size_t>(std::max(width, height) + 2 * LINE_PAD));
    std::vector<float> tempOut(tempIn.size());
    decomposePlane(plane.data(), width, width, height, levels, tempIn.data(), tempOut.data(), FILTER_BANK_TAPS);
}

double estimatePlaneNoise(std::vector<float>& plane, int width, int height) {
    if (width < MIN_TRANSFORM_SIDE || height < MIN_TRANSFORM_SIDE)
        return 0;
    decomposeSamples(plane, width, height, 1);

    // The high-high quadrant: high band of the rows, high band of the columns.
    const int lowWidth = lowBandLength(width);
    const int lowHeight = lowBandLength(height);
    std::vector<float> magnitudes;
    magnitudes.reserve(static_cast<size_t>(highBandLength(width)) * static_cast<size_t>(highBandLength(height)));
    for (int y = lowHeight; y < height; ++y) {
        const float* row = plane.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = lowWidth; x < width; ++x)
            magnitudes.push_back(std::fabs(row[x]));
    }
    const auto middle = magnitudes.begin() + static_cast<std::ptrdiff_t>(magnitudes.size() / 2);
    std::nth_element(magnitudes.begin(), middle, magnitudes.end());
    return static_cast<double>(*middle) / NORMAL_MEDIAN_MAGNITUDE / diagonalNoiseGain();
}

std::vector<double> estimatePictureNoise(const Picture& picture, const std::vector<int>& planes) {
    const double toEightBit = std::ldexp(1.0, 8 - picture.format.bitsPerSample);
    std::vector<double> sigmas;
    for (const int plane : planes) {
        std::vector<float> samples = planeAsFloats(picture, plane);
        sigmas.push_back(toEightBit * estimatePlaneNoise(samples, planeWidth(picture.format, picture.width, plane),
                                                         planeHeight(picture.format, picture.height, plane)));
    }
    return sigmas;
}

}  // namespace hushlet::tool
