// Decodes PNG with libpng: palettes and low-depth gray are expanded to 8 bits,
// transparency becomes an alpha channel, 16-bit samples are kept at full depth.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "still_image.h"

namespace hushlet::tool {

// name is for messages. Throws ToolError.
StillImage readPng(std::span<const uint8_t> data, const std::string& name);

}  // namespace hushlet::tool
