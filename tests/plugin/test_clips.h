// Source clips for the end-to-end tests: a table of the formats the filter is run
// on, frames of reproducible samples that depend on the frame number, and access
// to the planes of a frame as packed bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "plugin_host.h"

namespace hushlet_test {

struct FormatCase {
    const char* name;
    int colorFamily;
    int sampleType;
    int bitsPerSample;
    int subSamplingW;
    int subSamplingH;
};

inline constexpr FormatCase FORMATS[] = {
    {"GRAY8", vs3::cmGray, vs3::stInteger, 8, 0, 0},      {"GRAY16", vs3::cmGray, vs3::stInteger, 16, 0, 0},
    {"GRAYS", vs3::cmGray, vs3::stFloat, 32, 0, 0},       {"YUV420P8", vs3::cmYUV, vs3::stInteger, 8, 1, 1},
    {"YUV422P8", vs3::cmYUV, vs3::stInteger, 8, 1, 0},    {"YUV444P8", vs3::cmYUV, vs3::stInteger, 8, 0, 0},
    {"YUV420P10", vs3::cmYUV, vs3::stInteger, 10, 1, 1},  {"YUV422P10", vs3::cmYUV, vs3::stInteger, 10, 1, 0},
    {"YUV444P12", vs3::cmYUV, vs3::stInteger, 12, 0, 0},  {"YUV420P16", vs3::cmYUV, vs3::stInteger, 16, 1, 1},
    {"RGB24", vs3::cmRGB, vs3::stInteger, 8, 0, 0},       {"RGB48", vs3::cmRGB, vs3::stInteger, 16, 0, 0},
    {"YUV444PS", vs3::cmYUV, vs3::stFloat, 32, 0, 0},     {"RGBS", vs3::cmRGB, vs3::stFloat, 32, 0, 0},
};

const FormatCase& formatNamed(const char* name);
const vs3::VSFormat* registerFormat(const PluginHost& host, const FormatCase& format);

struct SourceOptions {
    int numFrames = 1;
    // Float samples: also a NaN, infinities and values outside the plane's range.
    bool oddFloats = false;
    // Every sample of every plane at this fraction of the range (of 0 .. 1 for floats).
    std::optional<float> level = std::nullopt;
};

// The frames source n was asked for, in the order asked.
struct ProducedFrames {
    std::mutex mutex;
    std::vector<int> numbers;
};

// Each frame carries the property "HushletTestFrame" = n. Integer samples include
// values above the depth's peak where the storage allows it.
vs3::VSNodeRef* makeSourceClip(const PluginHost& host, const vs3::VSFormat* format, int width, int height,
                               const SourceOptions& options = {},
                               std::shared_ptr<ProducedFrames> produced = nullptr);

// Samples of a plane, rows packed (the first width samples of each).
std::vector<std::uint8_t> planeBytes(const vs3::VSAPI* api, const vs3::VSFrameRef* frame, int plane);

// Plane samples as floats, rows packed.
std::vector<float> planeSamples(const vs3::VSAPI* api, const vs3::VSFrameRef* frame, int plane);

}  // namespace hushlet_test
