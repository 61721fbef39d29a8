// What the filter should make of one plane, composed step by step in the plainest
// way from the transform and the shrinkage rules: the arguments' defaults, the
// threshold's rescaling, the level limit, the load, round and clamp all written
// out here independently of the plugin.
#pragma once

#include <cstdint>
#include <vector>

#include "plugin_host.h"

namespace hushlet_test {

// The planes the arguments select (all when planes is empty).
std::vector<bool> selectedPlanes(const Arguments& arguments);

// Packed bytes of plane i of the output for this source frame, as planeBytes gives them.
std::vector<std::uint8_t> expectedPlane(const vs3::VSAPI* api, const vs3::VSFrameRef* source, int plane,
                                        const Arguments& arguments);

// The same for the shifted average with a given threshold: the plane mirrored out
// by each offset, denoised as above, cut back and averaged.
std::vector<std::uint8_t> expectedShiftedPlane(const vs3::VSAPI* api, const vs3::VSFrameRef* source, int plane,
                                               const Arguments& arguments);

}  // namespace hushlet_test
