// Decodes JPEG with libjpeg: grayscale pictures as one gray plane, colour ones as
// RGB planes; the ICC profile (APP2, over as many markers as it takes), EXIF and
// XMP (APP1) come along as the picture's metadata, and comments and IPTC data are
// noted as left out.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "pixel_budget.h"
#include "still_image.h"

namespace hushlet::tool {

// name is for messages. Corrupt or truncated data is an error, not a warning. A
// picture of more than maxPixels is refused before its pixels are decoded.
// Throws ToolError.
StillImage readJpeg(std::span<const uint8_t> data, const std::string& name, uint64_t maxPixels = DEFAULT_MAX_PIXELS);

}  // namespace hushlet::tool
