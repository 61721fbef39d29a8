// Encodes a still picture as PNG with libpng, at the picture's own depth.
#pragma once

#include <cstdint>
#include <vector>

#include "still_image.h"

namespace hushlet::tool {

// Throws ToolError.
std::vector<uint8_t> encodePng(const StillImage& image);

}  // namespace hushlet::tool
