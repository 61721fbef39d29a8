// Pictures in and out of the host's frames, whose rows are padded to its stride.
#pragma once

#include "picture.h"
#include "vs3.h"

namespace hushlet::tool {

// Null when the host refuses the format.
const vs3::VSFormat* registerPictureFormat(const vs3::VSAPI* api, vs3::VSCore* core, const PictureFormat& format);

// The picture's size must be a whole number of chroma samples.
vs3::VSFrameRef* makeHostFrame(const vs3::VSAPI* api, vs3::VSCore* core, const vs3::VSFormat* format,
                               const Picture& picture);

Picture copyHostFrame(const vs3::VSAPI* api, const vs3::VSFrameRef* frame, const PictureFormat& format);

}  // namespace hushlet::tool
