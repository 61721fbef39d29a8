/*
 * Builds a core that loads the plugin through the chosen entry point, then turns each set of
 * arguments into a host call that yields a node or an error. The version 3 interface drives both
 * cases; only the loading differs. A failed load leaves plugin null and the reason in loadError,
 * so tests check plugin before create().
 */
#include "plugin_host.h"

namespace hushlet_test {

std::string entryTestName(const testing::TestParamInfo<Entry>& info) {
    return info.param == Entry::Version3 ? "Version3" : "Version4";
}

void PrintTo(Entry entry, std::ostream* os) {
    *os << (entry == Entry::Version3 ? "VapourSynthPluginInit" : "VapourSynthPluginInit2");
}

PluginHost::PluginHost(Entry entry, const char* pluginPath, int threads) : api(ehost::apiV3()) {
    ehost::CoreOptions options;
    options.threads = threads;
    options.forceVersion3Entry = entry == Entry::Version3;
    core = ehost::createCore(options);
    if (ehost::loadPlugin(core, pluginPath, &loadError)) {
        plugin = api->getPluginByNs("hl", core);
    }
}

PluginHost::~PluginHost() {
    finish();
}

// Clearing core lets a test call this for the report and the destructor call it again without a
// second free.
std::string PluginHost::finish() {
    if (!core) {
        return "";
    }
    std::string report = ehost::freeCoreAndReport(core);
    core = nullptr;
    return report;
}

Created PluginHost::create(vs3::VSNodeRef* clip, const Arguments& arguments, const char* function) const {
    vs3::VSMap* in = api->createMap();
    api->propSetNode(in, "clip", clip, vs3::paReplace);
    if (arguments.threshold) {
        api->propSetFloat(in, "threshold", *arguments.threshold, vs3::paReplace);
    }
    if (arguments.method) {
        api->propSetInt(in, "method", *arguments.method, vs3::paReplace);
    }
    if (arguments.nsteps) {
        api->propSetInt(in, "nsteps", *arguments.nsteps, vs3::paReplace);
    }
    if (arguments.percent) {
        api->propSetFloat(in, "percent", *arguments.percent, vs3::paReplace);
    }
    for (const std::int64_t plane : arguments.planes) {
        // Appended, as replacing would leave only the last plane in the list.
        api->propSetInt(in, "planes", plane, vs3::paAppend);
    }
    if (arguments.shifts) {
        api->propSetInt(in, "shifts", *arguments.shifts, vs3::paReplace);
    }
    if (arguments.factor) {
        api->propSetFloat(in, "factor", *arguments.factor, vs3::paReplace);
    }
    vs3::VSMap* out = api->invoke(plugin, function, in);
    api->freeMap(in);

    Created created;
    if (const char* error = api->getError(out)) {
        // Copied into the string before the map that holds the message is freed.
        created.error = error;
    } else {
        // This is a new reference, which the caller must free before the core goes.
        created.node = api->propGetNode(out, "clip", 0, nullptr);
    }
    api->freeMap(out);
    return created;
}

}  // namespace hushlet_test
