#include "host_frames.h"

#include <bit>
#include <cstring>

namespace hushlet::tool {

// Pictures hold 16-bit samples little-endian, frames in the machine's order.
static_assert(std::endian::native == std::endian::little);

const vs3::VSFormat* registerPictureFormat(const vs3::VSAPI* api, vs3::VSCore* core, const PictureFormat& format) {
    const int family = format.family == ColorFamily::GRAY  ? vs3::cmGray
                       : format.family == ColorFamily::RGB ? vs3::cmRGB
                                                           : vs3::cmYUV;
    return api->registerFormat(family, vs3::stInteger, format.bitsPerSample, format.subSamplingW, format.subSamplingH,
                               core);
}

vs3::VSFrameRef* makeHostFrame(const vs3::VSAPI* api, vs3::VSCore* core, const vs3::VSFormat* format,
                               const Picture& picture) {
    vs3::VSFrameRef* frame = api->newVideoFrame(format, picture.width, picture.height, nullptr, core);
    if (!frame)
        return nullptr;
    for (int plane = 0; plane < countPlanes(picture.format); ++plane) {
        const size_t rowBytes = planeRowBytes(picture.format, picture.width, plane);
        const int rows = planeHeight(picture.format, picture.height, plane);
        const uint8_t* from = planeData(picture, plane);
        uint8_t* to = api->getWritePtr(frame, plane);
        const auto stride = static_cast<size_t>(api->getStride(frame, plane));
        for (int y = 0; y < rows; ++y)
            std::memcpy(to + static_cast<size_t>(y) * stride, from + static_cast<size_t>(y) * rowBytes, rowBytes);
    }
    return frame;
}

Picture copyHostFrame(const vs3::VSAPI* api, const vs3::VSFrameRef* frame, const PictureFormat& format) {
    Picture picture;
    picture.format = format;
    picture.width = api->getFrameWidth(frame, 0);
    picture.height = api->getFrameHeight(frame, 0);
    picture.samples.resize(pictureBytes(format, picture.width, picture.height));
    for (int plane = 0; plane < countPlanes(format); ++plane) {
        const size_t rowBytes = planeRowBytes(format, picture.width, plane);
        const int rows = planeHeight(format, picture.height, plane);
        const uint8_t* from = api->getReadPtr(frame, plane);
        uint8_t* to = planeData(picture, plane);
        const auto stride = static_cast<size_t>(api->getStride(frame, plane));
        for (int y = 0; y < rows; ++y)
            std::memcpy(to + static_cast<size_t>(y) * rowBytes, from + static_cast<size_t>(y) * stride, rowBytes);
    }
    return picture;
}

}  // namespace hushlet::tool
