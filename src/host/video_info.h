// A clip's video info as the core sees it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "format.h"

namespace ehost {

struct VideoInfo {
    std::optional<Format> format;  // none when the format varies from frame to frame
    int64_t fpsNum = 0;
    int64_t fpsDen = 0;
    int width = 0;  // width and height both 0 when the size varies
    int height = 0;
    int numFrames = 0;
    int flags = 0;
};

// Why a filter may not declare this video info, or empty when it may.
std::string findVideoInfoFault(const VideoInfo& vi);

}  // namespace ehost
