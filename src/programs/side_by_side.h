// Pictures of one format and size next to each other, left to right, in one 8-bit
// picture for the eye: gray stays gray, YUV (taken as BT.601 of limited range)
// becomes RGB.
#pragma once

#include <vector>

#include "picture.h"
#include "still_image.h"

namespace hushlet::tool {

StillImage composeSideBySide(const std::vector<const Picture*>& pictures);

}  // namespace hushlet::tool
