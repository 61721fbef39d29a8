// The threshold sweep's test set: photographs scaled to the sizes of video
// frames, 1920 × 1080 and 960 × 540, and cut into square tiles, so that the set
// stands for video frames as well as for photographs.
#pragma once

#include <string>
#include <vector>

#include "picture.h"

namespace hushlet::tool {

constexpr int TILE_SIDE = 512;

struct PhotoTile {
    std::string name;
    Picture picture;
};

// Each output sample the mean of the input area it covers. 8-bit gray or RGB.
Picture downscalePicture(const Picture& picture, int width, int height);

Picture cropPicture(const Picture& picture, int left, int top, int width, int height);

// A photograph that covers 1920 × 1080 gives two tiles of its 1920 × 1080 frame
// (left and right of centre) and the central tile of its 960 × 540 frame; a
// smaller one its own central tile. Throws ToolError for one smaller than a tile.
std::vector<PhotoTile> cutPhotoTiles(const Picture& photo, const std::string& name);

// The whole 1920 × 1080 and 960 × 540 frames of a photograph that covers
// 1920 × 1080, named by their size; a smaller one whole, under its own name.
std::vector<PhotoTile> photoFrames(const Picture& photo, const std::string& name);

}  // namespace hushlet::tool
