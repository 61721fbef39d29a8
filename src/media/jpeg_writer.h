// Encodes a still picture as JPEG with libjpeg, with its colour profile (APP2),
// EXIF and XMP (APP1). JPEG holds 8 bits, so 16-bit samples are rounded to 8.
#pragma once

#include <cstdint>
#include <vector>

#include "still_image.h"

namespace hushlet::tool {

constexpr int DEFAULT_JPEG_QUALITY = 95;
// From this quality up, chroma keeps its full resolution: a denoised photograph
// asked for at high quality should not lose its colour detail to subsampling.
constexpr int FULL_CHROMA_QUALITY = 90;

// image: gray or RGB without alpha; quality 1 to 100. The PNG chunks of the
// metadata have no place in a JPEG and are not written. Throws ToolError.
std::vector<uint8_t> encodeJpeg(const StillImage& image, int quality);

}  // namespace hushlet::tool
