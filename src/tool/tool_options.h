// The command line of the hushlet tool.
#pragma once

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hushlet::tool {

// The filter's arguments as given; an absent one is not passed, so the filter
// applies its own default.
struct FilterArguments {
    std::optional<double> threshold;
    // K of --threshold auto:K (1 for auto): the threshold is chosen from the noise
    // of the first frame, before the filter is made. Exclusive with threshold.
    std::optional<double> autoThresholdScale;
    std::optional<int64_t> method;
    std::optional<int64_t> nsteps;
    std::optional<double> percent;
    std::vector<int64_t> planes;  // empty: every plane
};

// Frames first to end - 1, counted from 0 in the input.
struct FrameRange {
    int first = 0;
    int end = INT_MAX;
};

struct ToolOptions {
    std::string input;
    std::string output;
    FilterArguments filter;
    int threads = 0;  // 0: one per hardware thread
    FrameRange frames;
    std::string pluginPath;  // empty: the plugin installed beside the tool
    bool quiet = false;
    bool help = false;
    bool version = false;
};

// args without the program name. Throws UsageError naming the option at fault.
ToolOptions parseToolOptions(const std::vector<std::string>& args);

std::string usageText();

}  // namespace hushlet::tool
