// Decodes PNG with libpng: palettes and low-depth gray are expanded to 8 bits,
// transparency becomes an alpha channel, 16-bit samples are kept at full depth;
// the colour, density, text and EXIF chunks come along as the picture's metadata.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "pixel_budget.h"
#include "still_image.h"

namespace hushlet::tool {

// name is for messages. A picture of more than maxPixels is refused before its
// pixels are decoded. Throws ToolError.
StillImage readPng(std::span<const uint8_t> data, const std::string& name, uint64_t maxPixels = DEFAULT_MAX_PIXELS);

}  // namespace hushlet::tool
