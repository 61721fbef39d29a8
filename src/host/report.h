// What a careful host complains about when its core is freed.
#pragma once

#include <string>
#include <vector>

namespace ehost {

struct Core;

// Every node reference, filter instance, frame, map and function still alive, one line each.
std::vector<std::string> listLeaks(Core& core);

}  // namespace ehost
