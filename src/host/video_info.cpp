/*
 * Checks a declared video info field by field and returns the first fault as text. Width and
 * height must be zero together, and so must the two parts of the frame rate.
 */
#include "video_info.h"

namespace ehost {

std::string findVideoInfoFault(const VideoInfo& vi) {
    if (vi.numFrames <= 0) return "the clip has " + std::to_string(vi.numFrames) + " frames";
    if (vi.width < 0 || vi.height < 0 || (vi.width == 0) != (vi.height == 0))
        return "the size " + std::to_string(vi.width) + "x" + std::to_string(vi.height) +
               " is invalid (a clip of variable size has width and height 0)";
    if (vi.fpsNum < 0 || vi.fpsDen < 0 || (vi.fpsNum == 0) != (vi.fpsDen == 0))
        return "the frame rate " + std::to_string(vi.fpsNum) + "/" + std::to_string(vi.fpsDen) + " is invalid";
    if (vi.format && !isValidFormat(*vi.format)) return "the format is invalid";
    // Subsampling counts in powers of two: with subSamplingW 1 the width must divide by 2, so 641
    // fails.
    if (vi.format && vi.width != 0 &&
        (vi.width % (1 << vi.format->subSamplingW) != 0 || vi.height % (1 << vi.format->subSamplingH) != 0))
        return "the size " + std::to_string(vi.width) + "x" + std::to_string(vi.height) +
               " does not fit the subsampling of " + formatName(*vi.format);
    return {};
}

}  // namespace ehost
