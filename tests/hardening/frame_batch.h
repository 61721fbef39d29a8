// Frames asked for all at once with getFrameAsync, so that the host's workers make
// them side by side, and what came back for each.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "embedded_host.h"

namespace hushlet_test {

struct FrameOutcome {
    std::vector<std::vector<std::uint8_t>> planes;  // packed bytes of each plane; empty when the frame failed
    std::string error;                              // the request's error when it failed
    bool failed = false;
};

// Requests every frame in numbers before waiting for any, and returns once all are back.
std::map<int, FrameOutcome> requestFrames(const vs3::VSAPI* api, vs3::VSNodeRef* node, const std::vector<int>& numbers);

}  // namespace hushlet_test
