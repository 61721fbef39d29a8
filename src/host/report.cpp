/*
 * Builds the leak report in a fixed order: nodes, frames, maps, functions. It holds the core's
 * mutex throughout and takes the map registry's mutex inside it, so code holding the registry's
 * mutex must not wait for the core's.
 */
#include "report.h"

#include <algorithm>
#include <mutex>

#include "core.h"
#include "frame.h"
#include "function.h"
#include "map_registry.h"
#include "node.h"

namespace ehost {

namespace {

// Gives "1 key", but "0 keys" and "2 keys".
std::string counted(int count, const char* what) {
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

}  // namespace

std::vector<std::string> listLeaks(Core& core) {
    std::vector<std::string> leaks;
    std::lock_guard lock(core.mutex);
    // Records of freed nodes stay in the core, so the flag decides, not presence.
    for (auto& node : core.nodes)
        if (!node->freed)
            leaks.push_back("node '" + node->name + "' still has " + counted(node->refs, "reference") +
                            ", so its filter instance was never freed");
    std::vector<std::string> frames;
    for (Frame* frame : core.frames)
        frames.push_back(describeFrame(*frame) + " still has " + counted(frame->refs, "reference"));
    // Sorted by text, so the report does not depend on the order of core.frames.
    std::sort(frames.begin(), frames.end());
    leaks.insert(leaks.end(), frames.begin(), frames.end());
    for (Map* map : liveMapsSince(core.firstMapSerial))
        leaks.push_back("a map with " + counted(map->numKeys(), "key") + " was never freed");
    for (Function* function : core.functions)
        leaks.push_back("a function still has " + counted(function->refs, "reference"));
    return leaks;
}

}  // namespace ehost
