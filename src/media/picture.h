// A picture held plane after plane, each plane's rows packed without padding:
// the layout of a YUV4MPEG2 frame, and the form every reader and writer of the
// tool trades in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plane_rows.h"

namespace hushlet::tool {

enum class ColorFamily { GRAY, YUV, RGB };

struct PictureFormat {
    ColorFamily family = ColorFamily::GRAY;
    int bitsPerSample = 8;  // 8 to 16; above 8, each sample is two bytes, little-endian
    int subSamplingW = 0;   // log2 of the horizontal chroma subsampling (YUV only)
    int subSamplingH = 0;

    bool operator==(const PictureFormat&) const = default;
};

struct Picture {
    PictureFormat format;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> samples;
};

int countPlanes(const PictureFormat& format);
int bytesPerSample(const PictureFormat& format);
// Chroma planes round up, as YUV4MPEG2 lays them out.
int planeWidth(const PictureFormat& format, int width, int plane);
int planeHeight(const PictureFormat& format, int height, int plane);
size_t planeRowBytes(const PictureFormat& format, int width, int plane);
size_t planeBytes(const PictureFormat& format, int width, int height, int plane);
size_t planeOffset(const PictureFormat& format, int width, int height, int plane);
size_t pictureBytes(const PictureFormat& format, int width, int height);

uint8_t* planeData(Picture& picture, int plane);
const uint8_t* planeData(const Picture& picture, int plane);

// The planes of a picture whose samples are allocated, as rows.
std::vector<PlaneRows> pictureRows(Picture& picture);
std::vector<ConstPlaneRows> pictureRows(const Picture& picture);

// The plane's samples as floats, packed, at their own scale.
std::vector<float> planeAsFloats(const Picture& picture, int plane);

}  // namespace hushlet::tool
