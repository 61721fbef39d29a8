#include "reference_denoise.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "filter_bank.h"
#include "plane_transform.h"
#include "shrink_rules.h"
#include "test_clips.h"

namespace hushlet_test {

namespace {

int expectedLevels(const vs3::VSFormat* format, int width, int height, const Arguments& arguments) {
    const std::vector<bool> selected = selectedPlanes(arguments);
    const bool onChroma = selected[1] || selected[2];
    const int w = onChroma ? width >> format->subSamplingW : width;
    const int h = onChroma ? height >> format->subSamplingH : height;
    const int side = std::min(w, h);
    // ceil(log2(side)) - 2, at most 13, and never below one level.
    const int largest = std::clamp(static_cast<int>(std::bit_width(static_cast<unsigned>(side - 1))) - 2, 1, 13);
    return static_cast<int>(std::min<std::int64_t>(arguments.nsteps.value_or(6), largest));
}

float expectedThreshold(const vs3::VSFormat* format, const Arguments& arguments) {
    const auto threshold = static_cast<float>(arguments.threshold.value_or(2.0));
    if (format->sampleType == vs3::stFloat) {
        return threshold / 255.0f;
    }
    return threshold * static_cast<float>(1 << (format->bitsPerSample - 8));
}

}  // namespace

std::vector<bool> selectedPlanes(const Arguments& arguments) {
    std::vector<bool> selected(3, arguments.planes.empty());
    for (const std::int64_t plane : arguments.planes) {
        selected[static_cast<std::size_t>(plane)] = true;
    }
    return selected;
}

std::vector<std::uint8_t> expectedPlane(const vs3::VSAPI* api, const vs3::VSFrameRef* source, int plane,
                                        const Arguments& arguments) {
    if (!selectedPlanes(arguments)[static_cast<std::size_t>(plane)]) {
        return planeBytes(api, source, plane);
    }
    const vs3::VSFormat* format = api->getFrameFormat(source);
    const int width = api->getFrameWidth(source, plane);
    const int height = api->getFrameHeight(source, plane);
    const int nsteps = expectedLevels(format, api->getFrameWidth(source, 0), api->getFrameHeight(source, 0), arguments);
    const float threshold = expectedThreshold(format, arguments);
    const auto percent = static_cast<float>(arguments.percent.value_or(85.0));
    const std::int64_t method = arguments.method.value_or(2);

    std::vector<float> samples = planeSamples(api, source, plane);
    const std::size_t line = static_cast<std::size_t>(std::max(width, height)) + 20;
    std::vector<float> tempIn(line), tempOut(line), temp2(line);
    std::vector<int> lowWidths(static_cast<std::size_t>(nsteps)), highWidths(lowWidths), lowHeights(lowWidths),
        highHeights(lowWidths);
    const hushlet::FilterBank bank = hushlet::FILTER_BANK_TAPS;

    hushlet::decomposePlane(samples.data(), width, width, height, nsteps, tempIn.data(), tempOut.data(), bank);
    if (method == 0) {
        hushlet::shrinkHard(samples.data(), width, width, height, threshold, percent);
    } else if (method == 1) {
        hushlet::shrinkSoft(samples.data(), width, width, height, nsteps, threshold, percent);
    } else {
        hushlet::shrinkGarrote(samples.data(), width, width, height, threshold, percent);
    }
    hushlet::reconstructPlane(samples.data(), width, width, height, nsteps, tempIn.data(), tempOut.data(),
                              temp2.data(), lowWidths.data(), highWidths.data(), lowHeights.data(),
                              highHeights.data(), bank);

    std::vector<std::uint8_t> bytes(samples.size() * static_cast<std::size_t>(format->bytesPerSample));
    if (format->sampleType == vs3::stFloat) {
        const bool fullRange = plane == 0 || format->colorFamily == vs3::cmRGB;
        const float low = fullRange ? 0.0f : -0.5f;
        const float high = fullRange ? 1.0f : 0.5f;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const float clamped = std::isnan(samples[i]) ? low : std::clamp(samples[i], low, high);
            std::memcpy(&bytes[i * 4], &clamped, sizeof clamped);
        }
        return bytes;
    }
    const int peak = (1 << format->bitsPerSample) - 1;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const int rounded = std::clamp(static_cast<int>(std::floor(samples[i] + 0.5f)), 0, peak);
        if (format->bytesPerSample == 1) {
            bytes[i] = static_cast<std::uint8_t>(rounded);
        } else {
            const auto word = static_cast<std::uint16_t>(rounded);
            std::memcpy(&bytes[i * 2], &word, sizeof word);
        }
    }
    return bytes;
}

}  // namespace hushlet_test
