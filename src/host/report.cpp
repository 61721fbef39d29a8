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

std::string references(int count) { return std::to_string(count) + (count == 1 ? " reference" : " references"); }

}  // namespace

std::vector<std::string> listLeaks(Core& core) {
    std::vector<std::string> leaks;
    std::lock_guard lock(core.mutex);
    for (auto& node : core.nodes)
        if (!node->freed)
            leaks.push_back("node '" + node->name + "' still has " + references(node->refs) +
                            ", so its filter instance was never freed");
    std::vector<std::string> frames;
    for (Frame* frame : core.frames) frames.push_back(describeFrame(*frame) + " still has " + references(frame->refs));
    std::sort(frames.begin(), frames.end());
    leaks.insert(leaks.end(), frames.begin(), frames.end());
    for (Map* map : liveMapsSince(core.firstMapSerial))
        leaks.push_back("a map with " + std::to_string(map->numKeys()) + " keys was never freed");
    for (Function* function : core.functions) leaks.push_back("a function still has " + references(function->refs));
    return leaks;
}

}  // namespace ehost
