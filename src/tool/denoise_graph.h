// The host's side of a run: a core with the plugin loaded, a source node fed by
// the tool, and the filter invoked on it as a script would, hl.HushletTI(clip, ...).
// The core and the clip's format come first, so that frames can be made and read
// while the plugin loads.
#pragma once

#include <cstdint>
#include <string>

#include "embedded_host.h"
#include "picture.h"
#include "tool_options.h"

namespace hushlet::tool {

struct ClipShape {
    PictureFormat format;
    int width = 0;
    int height = 0;
    int64_t fpsNum = 0;
    int64_t fpsDen = 0;  // 0/0: unknown, as for a still picture
    int numFrames = 1;  // an upper bound when the input's length is not known ahead
};

struct HostSettings {
    FilterArguments filter;
    int threads = 0;
    std::string pluginPath;
    bool reportThreshold = false;  // print what the automatic threshold chose
};

class DenoiseGraph {
public:
    // Throws ToolError when the host has no format for the clip.
    DenoiseGraph(const ClipShape& shape, const HostSettings& settings);
    ~DenoiseGraph();
    DenoiseGraph(const DenoiseGraph&) = delete;
    DenoiseGraph& operator=(const DenoiseGraph&) = delete;

    // Loads the plugin and invokes the filter on a source node fed by produce.
    // Throws ToolError when the plugin cannot be loaded or the host refuses the
    // clip, FilterRefusal when the filter refuses its arguments.
    void connect(ehost::FrameProducer produce);

    const vs3::VSAPI* api() const { return api_; }
    vs3::VSCore* core() const { return core_; }
    vs3::VSNodeRef* output() const { return output_; }
    const vs3::VSFormat* format() const { return format_; }
    int width() const { return shape_.width; }
    int height() const { return shape_.height; }
    int threadCount() const;

    // Frees the node and the core, waiting for work in flight, and returns what the
    // host found amiss: leaks, stray writes. Empty when all is well.
    std::string release();

private:
    const vs3::VSAPI* api_;
    ClipShape shape_;
    HostSettings settings_;
    vs3::VSCore* core_ = nullptr;
    const vs3::VSFormat* format_ = nullptr;
    vs3::VSNodeRef* output_ = nullptr;
};

}  // namespace hushlet::tool
