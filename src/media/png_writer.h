// Encodes a still picture as PNG with libpng, at the picture's own depth, with
// its metadata: the colour profile as iCCP, EXIF as eXIf, the PNG chunks as they came.
#pragma once

#include <cstdint>
#include <vector>

#include "still_image.h"

namespace hushlet::tool {

// Throws ToolError.
std::vector<uint8_t> encodePng(const StillImage& image);

}  // namespace hushlet::tool
