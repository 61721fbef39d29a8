/*
 * Maps the tool's picture formats onto the host's and describes a frame's planes as pointer,
 * stride, row length and height. No samples are copied: the rows point into the frame and are
 * valid only while the caller holds it.
 */
#include "host_frames.h"

#include <bit>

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

namespace {

// Shared by the writable and read-only forms, which differ in the row type and the API function
// passed as data.
template <class Rows, class Frame, class Data>
std::vector<Rows> rowsOf(const vs3::VSAPI* api, Frame* frame, Data data) {
    const vs3::VSFormat* format = api->getFrameFormat(frame);
    std::vector<Rows> planes;
    for (int plane = 0; plane < format->numPlanes; ++plane) {
        // Counts the samples alone, without the stride's padding: 1920 samples of 10 bits occupy
        // 3840 bytes. Width is asked per plane because chroma may be subsampled.
        const auto rowBytes = static_cast<size_t>(api->getFrameWidth(frame, plane) * format->bytesPerSample);
        planes.push_back({data(frame, plane), api->getStride(frame, plane), rowBytes, api->getFrameHeight(frame, plane)});
    }
    return planes;
}

}  // namespace

std::vector<PlaneRows> writableRows(const vs3::VSAPI* api, vs3::VSFrameRef* frame) {
    return rowsOf<PlaneRows>(api, frame, api->getWritePtr);
}

std::vector<ConstPlaneRows> readableRows(const vs3::VSAPI* api, const vs3::VSFrameRef* frame) {
    return rowsOf<ConstPlaneRows>(api, frame, api->getReadPtr);
}

}  // namespace hushlet::tool
