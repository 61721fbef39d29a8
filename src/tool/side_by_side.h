// Two pictures of one format and size next to each other in one 8-bit picture
// for the eye: gray stays gray, YUV (taken as BT.601 of limited range) becomes RGB.
#pragma once

#include "picture.h"
#include "still_image.h"

namespace hushlet::tool {

StillImage composeSideBySide(const Picture& left, const Picture& right);

}  // namespace hushlet::tool
