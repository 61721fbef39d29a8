// The tool's pictures and the host's frames, whose rows are padded to its stride.
#pragma once

#include <vector>

#include "picture.h"
#include "plane_rows.h"
#include "vs3.h"

namespace hushlet::tool {

// Null when the host refuses the format.
const vs3::VSFormat* registerPictureFormat(const vs3::VSAPI* api, vs3::VSCore* core, const PictureFormat& format);

// The planes of a frame, as rows of their samples.
std::vector<PlaneRows> writableRows(const vs3::VSAPI* api, vs3::VSFrameRef* frame);
std::vector<ConstPlaneRows> readableRows(const vs3::VSAPI* api, const vs3::VSFrameRef* frame);

}  // namespace hushlet::tool
