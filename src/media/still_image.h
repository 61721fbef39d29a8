// A still picture as the filter sees it, gray or RGB planes, with the alpha
// channel and the file's metadata kept aside so that they pass through untouched.
#pragma once

#include <cstdint>
#include <vector>

#include "picture.h"
#include "picture_metadata.h"

namespace hushlet::tool {

// Sides beyond this are refused before anything is allocated for them.
constexpr int STILL_MAX_DIMENSION = 32768;

struct StillImage {
    Picture picture;             // GRAY or RGB, 8 or 16 bits
    std::vector<uint8_t> alpha;  // width × height samples of the picture's depth; empty when there is none
    PictureMetadata metadata;
};

}  // namespace hushlet::tool
