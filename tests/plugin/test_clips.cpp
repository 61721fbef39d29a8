/*
 * Makes the clips that the plugin tests filter, and reads planes back for comparison. A source
 * node builds a fresh frame on each request, choosing between a constant level, float samples and
 * integer samples, and the samples follow from the frame number, plane and position alone, so
 * repeated requests agree. Writers step through rows by the stride in bytes, while readers drop
 * the padding and return packed rows. The format comes first: look it up by name, register it with
 * the host's core, then pass the result to the clip maker.
 */
#include "test_clips.h"

#include "mix_hash.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace hushlet_test {

namespace {

// A gradient, a ripple and noise: something with structure for the transform and
// noise for the shrinkage, in 0..1.
float smoothSample(int n, int plane, int x, int y) {
    // With at most three planes, n * 3 + plane is different for each frame and plane pair, so the
    // noise does not repeat between them.
    const std::uint32_t noise = mix(static_cast<std::uint32_t>((n * 3 + plane) * 1000003 + y * 7919 + x));
    const float gradient = static_cast<float>(x + 2 * y) / 400.0f;
    const float ripple = static_cast<float>((x * 13 + y * 7 + n * 5) % 31) / 62.0f;
    const float jitter = static_cast<float>(noise % 1000) / 1000.0f;
    const float value = 0.25f * gradient + 0.45f * ripple + 0.2f * jitter;
    // Keeps the fractional part, since the gradient grows with the picture. At x 1919, y 1079 it
    // is about 10.19 and adds 2.55, so the whole 2 is dropped and the sample stays below 1.
    return value - static_cast<float>(static_cast<int>(value));
}

// Sample must have the format's storage size, because x steps by whole samples while stride counts
// bytes.
template <class Sample>
void fillIntegerPlane(std::uint8_t* bytes, int stride, int width, int height, int bits, int n, int plane) {
    const auto peak = static_cast<float>((1 << bits) - 1);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<Sample*>(bytes + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            // Adding a half before the cast rounds to nearest. As smoothSample stays below 1, the
            // result does not pass the peak.
            auto value = static_cast<std::uint32_t>(smoothSample(n, plane, x, y) * peak + 0.5f);
            // Now and then a stored value above the peak, which the filter takes as it is.
            if (sizeof(Sample) == 2 && bits < 16 && mix(static_cast<std::uint32_t>(x * 31 + y * 17 + n)) % 97 == 0) {
                // Lands between peak + 1 and twice peak + 1: for ten bits that is 1024 to 2047.
                // Even at fifteen bits the top is 65535, so the cast below loses nothing.
                // Eight-bit and sixteen-bit formats are left out because they have no room above
                // the peak.
                value = static_cast<std::uint32_t>(peak) + 1 + value;
            }
            row[x] = static_cast<Sample>(value);
        }
    }
}

void fillFloatPlane(std::uint8_t* bytes, int stride, int width, int height, bool chroma, bool oddFloats, int n,
                    int plane) {
    // Float chroma is centred on zero. With the stretch below, luma and RGB run from about -0.1 to
    // 1.1 and chroma from about -0.6 to 0.6.
    const float offset = chroma ? -0.5f : 0.0f;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<float*>(bytes + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            // A little beyond the plane's range on both sides.
            row[x] = (smoothSample(n, plane, x, y) * 1.2f - 0.1f) + offset;
        }
    }
    // Done after the loop, which would otherwise overwrite them. NaN goes to the top left, plus
    // infinity to the top right, minus infinity to the bottom left and 7.5 to the middle, so
    // corners that mirroring touches are covered.
    if (oddFloats) {
        auto* first = reinterpret_cast<float*>(bytes);
        first[0] = std::numeric_limits<float>::quiet_NaN();
        first[width - 1] = std::numeric_limits<float>::infinity();
        reinterpret_cast<float*>(bytes + static_cast<std::ptrdiff_t>(height - 1) * stride)[0] =
            -std::numeric_limits<float>::infinity();
        reinterpret_cast<float*>(bytes + static_cast<std::ptrdiff_t>(height / 2) * stride)[width / 2] = 7.5f;
    }
}

// Every sample at level of the range.
void fillLevel(std::uint8_t* bytes, int stride, int width, int height, const vs3::VSFormat* format, float level) {
    // A level of 0.25 is stored as 64 in eight bits (63.75 plus a half, cut) and as 16384 in
    // sixteen. Float planes take the level itself, chroma included, with no offset.
    const float peak = format->sampleType == vs3::stFloat ? 1.0f : static_cast<float>((1 << format->bitsPerSample) - 1);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bytes + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            if (format->sampleType == vs3::stFloat) {
                reinterpret_cast<float*>(row)[x] = level;
            } else if (format->bytesPerSample == 1) {
                row[x] = static_cast<std::uint8_t>(level * peak + 0.5f);
            } else {
                reinterpret_cast<std::uint16_t*>(row)[x] = static_cast<std::uint16_t>(level * peak + 0.5f);
            }
        }
    }
}

}  // namespace

// The reference points into the constant FORMATS table, so it stays valid for the whole run. A
// misspelt name throws instead of returning some default.
const FormatCase& formatNamed(const char* name) {
    for (const FormatCase& format : FORMATS) {
        if (std::strcmp(format.name, name) == 0) {
            return format;
        }
    }
    throw std::invalid_argument(std::string("no format ") + name);
}

const vs3::VSFormat* registerFormat(const PluginHost& host, const FormatCase& format) {
    return host.api->registerFormat(format.colorFamily, format.sampleType, format.bitsPerSample,
                                    format.subSamplingW, format.subSamplingH, host.core);
}

vs3::VSNodeRef* makeSourceClip(const PluginHost& host, const vs3::VSFormat* format, int width, int height,
                               const SourceOptions& options, std::shared_ptr<ProducedFrames> produced) {
    vs3::VSVideoInfo vi{};
    vi.format = format;
    vi.fpsNum = 24000;
    vi.fpsDen = 1001;
    vi.width = width;
    vi.height = height;
    vi.numFrames = options.numFrames;
    const vs3::VSAPI* api = host.api;
    vs3::VSCore* core = host.core;
    // Copied out of options because the frame callback runs after this function has returned, when
    // a temporary passed for options is gone. The callback also holds its own share of produced.
    const bool oddFloats = options.oddFloats;
    const std::optional<float> level = options.level;
    return ehost::createSourceNode(
        core, vi, [api, core, format, width, height, oddFloats, level, produced](int n, std::string*) {
            // The list is optional. The lock lets requests arrive from several threads without
            // damaging the vector, and a reader should take the same mutex while frames may still
            // be in production.
            if (produced) {
                const std::lock_guard<std::mutex> lock(produced->mutex);
                produced->numbers.push_back(n);
            }
            vs3::VSFrameRef* frame = api->newVideoFrame(format, width, height, nullptr, core);
            for (int plane = 0; plane < format->numPlanes; ++plane) {
                std::uint8_t* bytes = api->getWritePtr(frame, plane);
                const int stride = api->getStride(frame, plane);
                const int w = api->getFrameWidth(frame, plane);
                const int h = api->getFrameHeight(frame, plane);
                // A level takes precedence: when it is set, oddFloats has no effect.
                if (level) {
                    fillLevel(bytes, stride, w, h, format, *level);
                } else if (format->sampleType == vs3::stFloat) {
                    // RGB planes 1 and 2 are colour channels with the same range as plane 0, so
                    // they must not get the chroma offset.
                    const bool chroma = plane > 0 && format->colorFamily != vs3::cmRGB;
                    fillFloatPlane(bytes, stride, w, h, chroma, oddFloats, n, plane);
                } else if (format->bytesPerSample == 1) {
                    fillIntegerPlane<std::uint8_t>(bytes, stride, w, h, format->bitsPerSample, n, plane);
                } else {
                    fillIntegerPlane<std::uint16_t>(bytes, stride, w, h, format->bitsPerSample, n, plane);
                }
            }
            api->propSetInt(api->getFramePropsRW(frame), "HushletTestFrame", n, vs3::paReplace);
            return frame;
        });
}

std::vector<std::uint8_t> planeBytes(const vs3::VSAPI* api, const vs3::VSFrameRef* frame, int plane) {
    // Counts the visible samples only. The padding up to the stride has no defined content, and
    // including it would make equal planes compare as different.
    const int rowBytes = api->getFrameWidth(frame, plane) * api->getFrameFormat(frame)->bytesPerSample;
    const int height = api->getFrameHeight(frame, plane);
    const int stride = api->getStride(frame, plane);
    const std::uint8_t* bytes = api->getReadPtr(frame, plane);
    std::vector<std::uint8_t> packed;
    packed.reserve(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = bytes + static_cast<std::ptrdiff_t>(y) * stride;
        packed.insert(packed.end(), row, row + rowBytes);
    }
    return packed;
}

std::vector<float> planeSamples(const vs3::VSAPI* api, const vs3::VSFrameRef* frame, int plane) {
    const vs3::VSFormat* format = api->getFrameFormat(frame);
    // Working from the packed copy means that sample i sits at byte i times the sample size, with
    // no stride to consider. The values are not scaled: eight-bit 64 becomes 64.0.
    const std::vector<std::uint8_t> bytes = planeBytes(api, frame, plane);
    std::vector<float> samples(bytes.size() / static_cast<std::size_t>(format->bytesPerSample));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (format->sampleType == vs3::stFloat) {
            // Copied through memcpy because the bytes come from a plain byte vector, not from an
            // array of floats.
            std::memcpy(&samples[i], &bytes[i * 4], sizeof(float));
        } else if (format->bytesPerSample == 1) {
            samples[i] = static_cast<float>(bytes[i]);
        } else {
            std::uint16_t word = 0;
            std::memcpy(&word, &bytes[i * 2], sizeof word);
            samples[i] = static_cast<float>(word);
        }
    }
    return samples;
}

}  // namespace hushlet_test
