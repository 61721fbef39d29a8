// The command line of the hushlet tool.
#pragma once

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pixel_budget.h"

namespace hushlet::tool {

// The arguments of hl.HushletTI as given; an absent one is not passed, so the
// filter applies its own default (without a threshold it chooses one per frame
// and plane).
struct FilterArguments {
    std::optional<double> threshold;
    // K of --threshold auto:K (1 for auto), passed as the filter's factor.
    // Exclusive with threshold.
    std::optional<double> autoThresholdScale;
    std::optional<int64_t> method;
    std::optional<int64_t> nsteps;
    std::optional<double> percent;
    std::vector<int64_t> planes;  // empty: every plane
    std::optional<int64_t> shifts;
};

// Frames first to end - 1, counted from 0 in the input.
struct FrameRange {
    int first = 0;
    int end = INT_MAX;
};

// What a picture is written as; a clip is always YUV4MPEG2.
enum class StillFormat { PNG, JPEG };

struct ToolOptions {
    std::string input;
    std::string output;
    FilterArguments filter;
    int threads = 0;  // 0: one per hardware thread
    FrameRange frames;
    std::string pluginPath;  // empty: the plugin installed beside the tool
    std::optional<StillFormat> format;  // none: told by OUTPUT's name
    std::optional<int> quality;         // of a JPEG output; none: the default
    uint64_t maxPixels = DEFAULT_MAX_PIXELS;
    bool countFrames = false;  // only print INPUT's number of frames; there is no OUTPUT
    bool quiet = false;
    bool help = false;
    bool version = false;
};

// args without the program name. Throws UsageError naming the option at fault.
ToolOptions parseToolOptions(const std::vector<std::string>& args);

std::string usageText();

}  // namespace hushlet::tool
