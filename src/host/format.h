// A video format by its properties, as the core sees it; each face gives formats
// its own structure and id.
#pragma once

#include <compare>
#include <string>

namespace ehost {

enum class ColorFamily { Gray, RGB, YUV, YCoCg };
enum class SampleType { Integer, Float };

struct Format {
    ColorFamily colorFamily = ColorFamily::Gray;
    SampleType sampleType = SampleType::Integer;
    int bitsPerSample = 8;
    int subSamplingW = 0;
    int subSamplingH = 0;

    auto operator<=>(const Format&) const = default;
    int bytesPerSample() const { return bitsPerSample <= 8 ? 1 : bitsPerSample <= 16 ? 2 : 4; }
    int numPlanes() const { return colorFamily == ColorFamily::Gray ? 1 : 3; }
};

// Integer samples of 8 to 32 bits or float samples of 16 or 32 bits, subsampling
// 0 to 4, and none for gray and RGB: what real hosts accept.
bool isValidFormat(const Format& format);

// Equal, or equal but for one being YCoCg and the other YUV: the version 4 face
// knows YCoCg only as YUV, so a version 4 filter over a YCoCg clip declares YUV.
bool isSameFormatAcrossFaces(const Format& a, const Format& b);

// The host-style name: "Gray8", "GrayS", "YUV420P10", "YUV444PS", "RGB24", "RGBS".
std::string formatName(const Format& format);

}  // namespace ehost
