/*
 * Computes the bytes the plugin should output for a plane, to be compared with what it really
 * returns. Planes not selected are passed through as they are. The others are read as floats,
 * decomposed, shrunk and rebuilt in place, then clamped or rounded to the clip's format. The
 * shifted version does this for each offset and averages the results before that last conversion.
 * Levels and threshold are worked out once from the source frame and hold for each plane and
 * offset.
 */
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

// One count serves the whole frame, taken from chroma's size as soon as a chroma plane is
// selected. For 640x480 with halved chroma the side is 240, bit_width(239) is 8, and the limit is
// 6.
int expectedLevels(const vs3::VSFormat* format, int width, int height, const Arguments& arguments) {
    const std::vector<bool> selected = selectedPlanes(arguments);
    const bool onChroma = selected[1] || selected[2];
    const int w = onChroma ? width >> format->subSamplingW : width;
    const int h = onChroma ? height >> format->subSamplingH : height;
    const int side = std::min(w, h);
    // ceil(log2(side)) - 2, at most 13, and never below one level.
    const int largest = std::clamp(static_cast<int>(std::bit_width(static_cast<unsigned>(side - 1))) - 2, 1, 13);
    // Compared in 64 bits and narrowed afterwards, so a huge nsteps ends at the limit instead of
    // wrapping.
    return static_cast<int>(std::min<std::int64_t>(arguments.nsteps.value_or(6), largest));
}

float expectedThreshold(const vs3::VSFormat* format, const Arguments& arguments) {
    const auto threshold = static_cast<float>(arguments.threshold.value_or(2.0));
    if (format->sampleType == vs3::stFloat) {
        return threshold / 255.0f;
    }
    // The threshold is given on the 8-bit scale: 2.0 becomes 2.0 * 4 = 8.0 for 10-bit samples.
    return threshold * static_cast<float>(1 << (format->bitsPerSample - 8));
}

}  // namespace

// An empty list selects all three planes. Plane numbers must be 0 to 2, as they index the vector
// directly; a repeated one changes nothing.
std::vector<bool> selectedPlanes(const Arguments& arguments) {
    std::vector<bool> selected(3, arguments.planes.empty());
    for (const std::int64_t plane : arguments.planes) {
        selected[static_cast<std::size_t>(plane)] = true;
    }
    return selected;
}

namespace {

struct PlaneSettings {
    int nsteps;
    float threshold;
    float percent;
    std::int64_t method;
};

PlaneSettings planeSettings(const vs3::VSAPI* api, const vs3::VSFrameRef* source, const Arguments& arguments) {
    const vs3::VSFormat* format = api->getFrameFormat(source);
    // Always plane 0's size, even for a chroma plane, because expectedLevels applies the
    // subsampling itself.
    return {expectedLevels(format, api->getFrameWidth(source, 0), api->getFrameHeight(source, 0), arguments),
            expectedThreshold(format, arguments), static_cast<float>(arguments.percent.value_or(85.0)),
            arguments.method.value_or(2)};
}

// A packed plane decomposed, shrunk and rebuilt, all in floats.
void denoiseSamples(std::vector<float>& samples, int width, int height, const PlaneSettings& settings) {
    const int nsteps = settings.nsteps;
    // The same line buffers serve rows and columns, so they are sized by the longer side.
    const std::size_t line = static_cast<std::size_t>(std::max(width, height)) + 20;
    std::vector<float> tempIn(line), tempOut(line), temp2(line);
    // Copying lowWidths only gives the other lists its length, one entry per level.
    std::vector<int> lowWidths(static_cast<std::size_t>(nsteps)), highWidths(lowWidths), lowHeights(lowWidths),
        highHeights(lowWidths);
    const hushlet::FilterBank bank = hushlet::FILTER_BANK_TAPS;

    hushlet::decomposePlane(samples.data(), width, width, height, nsteps, tempIn.data(), tempOut.data(), bank);
    // Only the soft rule takes nsteps. Any method other than 0 and 1 ends up at the garrote rule.
    if (settings.method == 0) {
        hushlet::shrinkHard(samples.data(), width, width, height, settings.threshold, settings.percent);
    } else if (settings.method == 1) {
        hushlet::shrinkSoft(samples.data(), width, width, height, nsteps, settings.threshold, settings.percent);
    } else {
        hushlet::shrinkGarrote(samples.data(), width, width, height, settings.threshold, settings.percent);
    }
    // Must use the nsteps of the decomposition, as the coefficients lie in samples in the layout
    // those levels left.
    hushlet::reconstructPlane(samples.data(), width, width, height, nsteps, tempIn.data(), tempOut.data(),
                              temp2.data(), lowWidths.data(), highWidths.data(), lowHeights.data(),
                              highHeights.data(), bank);
}

// The output's bytes: clamped floats, or integers rounded half up and clamped.
std::vector<std::uint8_t> outputBytes(const vs3::VSFormat* format, int plane, const std::vector<float>& samples) {
    std::vector<std::uint8_t> bytes(samples.size() * static_cast<std::size_t>(format->bytesPerSample));
    if (format->sampleType == vs3::stFloat) {
        const bool fullRange = plane == 0 || format->colorFamily == vs3::cmRGB;
        const float low = fullRange ? 0.0f : -0.5f;
        const float high = fullRange ? 1.0f : 0.5f;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // std::clamp would hand a NaN back unchanged, since its comparisons are false, so NaN
            // is mapped to the lower bound first.
            const float clamped = std::isnan(samples[i]) ? low : std::clamp(samples[i], low, high);
            std::memcpy(&bytes[i * 4], &clamped, sizeof clamped);
        }
        return bytes;
    }
    const int peak = (1 << format->bitsPerSample) - 1;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // floor(x + 0.5) sends 2.5 to 3 and -0.7 to -1, which the clamp lifts to 0.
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

// Reflects k into 0 .. n - 1 at the plane's edges, as often as it takes.
int reflect(int k, int n) {
    // The edge sample is repeated: for n = 4, -1 gives 0 and 4 gives 3. One pass may overshoot the
    // other edge, so -6 becomes 5 and then 2.
    while (k < 0 || k >= n) {
        k = k < 0 ? -1 - k : 2 * n - 1 - k;
    }
    return k;
}

}  // namespace

std::vector<std::uint8_t> expectedPlane(const vs3::VSAPI* api, const vs3::VSFrameRef* source, int plane,
                                        const Arguments& arguments) {
    if (!selectedPlanes(arguments)[static_cast<std::size_t>(plane)]) {
        return planeBytes(api, source, plane);
    }
    const int width = api->getFrameWidth(source, plane);
    const int height = api->getFrameHeight(source, plane);
    std::vector<float> samples = planeSamples(api, source, plane);
    denoiseSamples(samples, width, height, planeSettings(api, source, arguments));
    return outputBytes(api->getFrameFormat(source), plane, samples);
}

std::vector<std::uint8_t> expectedShiftedPlane(const vs3::VSAPI* api, const vs3::VSFrameRef* source, int plane,
                                               const Arguments& arguments) {
    if (!selectedPlanes(arguments)[static_cast<std::size_t>(plane)]) {
        return planeBytes(api, source, plane);
    }
    const int width = api->getFrameWidth(source, plane);
    const int height = api->getFrameHeight(source, plane);
    const int shifts = static_cast<int>(arguments.shifts.value_or(2));
    // Taken before any enlarging, so the levels stay those of the source: a 16-wide plane keeps
    // its limit of 2, though 17 would allow 3.
    const PlaneSettings settings = planeSettings(api, source, arguments);
    const std::vector<float> samples = planeSamples(api, source, plane);
    std::vector<float> sum(samples.size(), 0.0f);
    bool first = true;
    // The order of the offsets matters, since float sums depend on the order of their terms and
    // the result is given as exact bytes.
    for (int dx = 0; dx < shifts; ++dx) {
        for (int dy = 0; dy < shifts; ++dy) {
            const int w = width + dx;
            const int h = height + dy;
            std::vector<float> shifted(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    // The extra dx columns and dy rows lie at the left and top, filled by
                    // reflection. With dx = 1, columns 0 and 1 both take source column 0.
                    shifted[static_cast<std::size_t>(y * w + x)] =
                        samples[static_cast<std::size_t>(reflect(y - dy, height) * width + reflect(x - dx, width))];
                }
            }
            denoiseSamples(shifted, w, h, settings);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    // Source sample (x, y) sits at (x + dx, y + dy) in the enlarged plane, so the
                    // mirrored border is cut off here.
                    const float value = shifted[static_cast<std::size_t>((y + dy) * w + x + dx)];
                    float& total = sum[static_cast<std::size_t>(y * width + x)];
                    // The first value is stored, not added to 0.0f, because adding would turn
                    // -0.0f into 0.0f and change the bytes of float output.
                    total = first ? value : total + value;
                }
            }
            first = false;
        }
    }
    const auto count = static_cast<float>(shifts * shifts);
    for (float& total : sum) {
        total /= count;
    }
    return outputBytes(api->getFrameFormat(source), plane, sum);
}

}  // namespace hushlet_test
