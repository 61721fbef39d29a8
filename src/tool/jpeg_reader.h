// Decodes JPEG with libjpeg: grayscale pictures as one gray plane, colour ones as
// RGB planes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "still_image.h"

namespace hushlet::tool {

// name is for messages. Corrupt or truncated data is an error, not a warning.
// Throws ToolError.
StillImage readJpeg(std::span<const uint8_t> data, const std::string& name);

}  // namespace hushlet::tool
