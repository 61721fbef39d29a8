/*
 * Works out where each plane of a packed picture begins and how many bytes it takes, from the
 * format and size alone. Row bytes come from plane width and sample size, plane bytes from row
 * bytes, and an offset is the sum of the planes before it. The row views and the float copy reach
 * the samples through the same arithmetic, so the sample vector must already hold pictureBytes
 * bytes.
 */
#include "picture.h"

namespace hushlet::tool {

int countPlanes(const PictureFormat& format) {
    return format.family == ColorFamily::GRAY ? 1 : 3;
}

int bytesPerSample(const PictureFormat& format) {
    return format.bitsPerSample > 8 ? 2 : 1;
}

int planeWidth(const PictureFormat& format, int width, int plane) {
    if (plane == 0)
        return width;
    const int step = 1 << format.subSamplingW;
    // Rounds up: width 5 with subSamplingW 1 gives step 2 and (5 + 1) / 2 = 3, so an odd last
    // column keeps its chroma sample.
    return (width + step - 1) / step;
}

int planeHeight(const PictureFormat& format, int height, int plane) {
    if (plane == 0)
        return height;
    const int step = 1 << format.subSamplingH;
    return (height + step - 1) / step;
}

size_t planeRowBytes(const PictureFormat& format, int width, int plane) {
    return static_cast<size_t>(planeWidth(format, width, plane)) * static_cast<size_t>(bytesPerSample(format));
}

size_t planeBytes(const PictureFormat& format, int width, int height, int plane) {
    return planeRowBytes(format, width, plane) * static_cast<size_t>(planeHeight(format, height, plane));
}

size_t planeOffset(const PictureFormat& format, int width, int height, int plane) {
    size_t offset = 0;
    // A 5x3 picture in 8-bit 4:2:0 has 15 bytes in plane 0 and 3 * 2 = 6 in plane 1, so plane 2
    // starts at 21.
    for (int p = 0; p < plane; ++p)
        offset += planeBytes(format, width, height, p);
    return offset;
}

size_t pictureBytes(const PictureFormat& format, int width, int height) {
    // The offset one past the last plane is the size of them all.
    return planeOffset(format, width, height, countPlanes(format));
}

uint8_t* planeData(Picture& picture, int plane) {
    return picture.samples.data() + planeOffset(picture.format, picture.width, picture.height, plane);
}

const uint8_t* planeData(const Picture& picture, int plane) {
    return picture.samples.data() + planeOffset(picture.format, picture.width, picture.height, plane);
}

namespace {

// Held is Picture or const Picture, which picks the planeData overload and so whether the rows are
// writable. The rows point into picture.samples and dangle once that vector reallocates.
template <class Rows, class Held>
std::vector<Rows> rowsOf(Held& picture) {
    std::vector<Rows> planes;
    for (int plane = 0; plane < countPlanes(picture.format); ++plane) {
        const size_t rowBytes = planeRowBytes(picture.format, picture.width, plane);
        planes.push_back({planeData(picture, plane), static_cast<std::ptrdiff_t>(rowBytes), rowBytes,
                          planeHeight(picture.format, picture.height, plane)});
    }
    return planes;
}

}  // namespace

std::vector<PlaneRows> pictureRows(Picture& picture) {
    return rowsOf<PlaneRows>(picture);
}

std::vector<ConstPlaneRows> pictureRows(const Picture& picture) {
    return rowsOf<ConstPlaneRows>(picture);
}

std::vector<float> planeAsFloats(const Picture& picture, int plane) {
    const size_t count = static_cast<size_t>(planeWidth(picture.format, picture.width, plane)) *
                         static_cast<size_t>(planeHeight(picture.format, picture.height, plane));
    const uint8_t* data = planeData(picture, plane);
    const bool wide = bytesPerSample(picture.format) == 2;
    std::vector<float> samples(count);
    // Wide samples are joined low byte first whatever the machine's byte order: 0x34, 0x12 gives
    // 0x1234 = 4660.
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(wide ? data[2 * i] | data[2 * i + 1] << 8 : data[i]);
    return samples;
}

}  // namespace hushlet::tool
