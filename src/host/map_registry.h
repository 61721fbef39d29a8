// Every map made with createMap, for leak accounting. Maps are made without a
// core, so the registry is process-wide and a core accounts for the maps made
// during its life (exact while one core lives at a time, as in the tests and the tool).
#pragma once

#include <cstdint>
#include <vector>

#include "map.h"

namespace ehost {

Map* createRegisteredMap();
void freeRegisteredMap(Map* map);  // fatal for a pointer that is not a live map
// The serial the next map will get.
uint64_t nextMapSerial();
std::vector<Map*> liveMapsSince(uint64_t serial);

}  // namespace ehost
