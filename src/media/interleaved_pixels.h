// Between the interleaved pixels of image codecs (G, GA, RGB, RGBA) and a
// still image's planes; samples of 16 bits are little-endian on both sides.
#pragma once

#include <cstdint>
#include <vector>

#include "still_image.h"

namespace hushlet::tool {

// pixels holds height rows of width × channels samples, packed; channels 1 to 4,
// where 2 and 4 end in alpha.
StillImage splitChannels(const uint8_t* pixels, int width, int height, int channels, int bitsPerSample);

int countChannels(const StillImage& image);
std::vector<uint8_t> joinChannels(const StillImage& image);

}  // namespace hushlet::tool
