/*
 * Runs the filter inside an embedded VapourSynth host. Construction creates the core and registers
 * the picture format; connect then loads the plugin, wraps the frame producer in a source node and
 * keeps the node the filter returns. Failures are thrown as exceptions, with the filter's own
 * refusal as a separate type. Release gives up the output node and the core, and yields the host's
 * report.
 */
#include "denoise_graph.h"

#include "host_frames.h"
#include "tool_errors.h"

namespace hushlet::tool {

namespace {

// An absent option is left out of the map, so that the filter applies its own default.
void setFilterArguments(const vs3::VSAPI* api, vs3::VSMap* args, const FilterArguments& filter) {
    if (filter.threshold)
        api->propSetFloat(args, "threshold", *filter.threshold, vs3::paReplace);
    if (filter.method)
        api->propSetInt(args, "method", *filter.method, vs3::paReplace);
    if (filter.nsteps)
        api->propSetInt(args, "nsteps", *filter.nsteps, vs3::paReplace);
    if (filter.percent)
        api->propSetFloat(args, "percent", *filter.percent, vs3::paReplace);
    // Appending builds an array under one key; an empty list leaves the key unset.
    for (const int64_t plane : filter.planes)
        api->propSetInt(args, "planes", plane, vs3::paAppend);
    if (filter.shifts)
        api->propSetInt(args, "shifts", *filter.shifts, vs3::paReplace);
    if (filter.autoThresholdScale)
        api->propSetFloat(args, "factor", *filter.autoThresholdScale, vs3::paReplace);
}

}  // namespace

DenoiseGraph::DenoiseGraph(const ClipShape& shape, const HostSettings& settings)
    : api_(ehost::apiV3()), shape_(shape), settings_(settings) {
    ehost::CoreOptions options;
    options.threads = settings.threads;
    // The plugin is trusted here (the tests check it with the host's checks on);
    // a run of frames of one size reuses their memory.
    options.checkFrames = false;
    options.reuseFrameMemory = true;
    core_ = ehost::createCore(options);
    format_ = registerPictureFormat(api_, core_, shape.format);
    if (!format_) {
        // The destructor does not run when a constructor throws, so the core has to be freed here.
        release();
        throw ToolError("the host has no format for " + std::to_string(shape.format.bitsPerSample) + "-bit samples");
    }
}

DenoiseGraph::~DenoiseGraph() {
    release();
}

void DenoiseGraph::connect(ehost::FrameProducer produce) {
    std::string error;
    if (!ehost::loadPlugin(core_, settings_.pluginPath, &error))
        throw ToolError("cannot load the filter from " + settings_.pluginPath + ": " + error);
    vs3::VSPlugin* plugin = api_->getPluginByNs("hl", core_);
    if (!plugin)
        throw ToolError(settings_.pluginPath + " does not register the hl namespace");

    vs3::VSVideoInfo info{};
    info.format = format_;
    info.fpsNum = shape_.fpsNum;
    info.fpsDen = shape_.fpsDen;
    info.width = shape_.width;
    info.height = shape_.height;
    info.numFrames = shape_.numFrames;
    vs3::VSNodeRef* source = ehost::createSourceNode(core_, info, std::move(produce));

    vs3::VSMap* args = api_->createMap();
    api_->propSetNode(args, "clip", source, vs3::paReplace);
    // The map holds its own reference to the node, so this one can go at once.
    api_->freeNode(source);
    setFilterArguments(api_, args, settings_.filter);
    vs3::VSMap* result = api_->invoke(plugin, "HushletTI", args);
    api_->freeMap(args);
    if (const char* refusal = api_->getError(result)) {
        // Copied first, because the error text belongs to the map freed on the next line.
        const std::string message = refusal;
        api_->freeMap(result);
        throw FilterRefusal(message);
    }
    int missing = 0;
    // Passing missing makes an absent clip come back as null instead of a fatal error in the host.
    output_ = api_->propGetNode(result, "clip", 0, &missing);
    api_->freeMap(result);
    if (!output_)
        throw ToolError("the filter returned no clip");
}

int DenoiseGraph::threadCount() const {
    // Asked of the core, as its count may differ from the one requested in the settings.
    return api_->getCoreInfo(core_)->numThreads;
}

// The node goes before the core it belongs to. Both pointers are cleared, so a second call, such
// as the destructor's, does nothing and returns an empty report.
std::string DenoiseGraph::release() {
    if (output_)
        api_->freeNode(output_);
    output_ = nullptr;
    std::string report;
    if (core_)
        report = ehost::freeCoreAndReport(core_);
    core_ = nullptr;
    return report;
}

}  // namespace hushlet::tool
