/*
 * Keeps a process-wide table from each live map to the serial it got at creation, guarded by one
 * mutex. A caller notes nextMapSerial, and liveMapsSince with that number later gives the maps
 * made since and not yet freed, oldest first.
 */
#include "map_registry.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "fatal.h"

namespace ehost {

namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<Map*, uint64_t> serials;
    uint64_t next = 0;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

Map* createRegisteredMap() {
    auto* map = new Map;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.serials.emplace(map, r.next++);
    return map;
}

void freeRegisteredMap(Map* map) {
    if (!map) return;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        // The entry goes before the memory does: once deleted, the address could be handed to a
        // new map, whose emplace would find the stale entry.
        if (r.serials.erase(map) == 0) fatal("freeMap: not a live map (freed twice?)");
    }
    delete map;
}

uint64_t nextMapSerial() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.next;
}

std::vector<Map*> liveMapsSince(uint64_t serial) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<std::pair<uint64_t, Map*>> found;
    for (auto [map, s] : r.serials)
        if (s >= serial) found.emplace_back(s, map);
    std::sort(found.begin(), found.end());
    std::vector<Map*> maps;
    for (auto& [s, map] : found) maps.push_back(map);
    return maps;
}

}  // namespace ehost
