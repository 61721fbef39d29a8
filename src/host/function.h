// Reference-counted callable functions (VSFuncRef, VSFunction).
#pragma once

#include <atomic>
#include <functional>

namespace ehost {

struct Core;
class Map;

struct Function {
    Core* core = nullptr;
    std::atomic<int> refs{1};
    std::function<void(const Map& in, Map& out)> call;
    std::function<void()> freeData;  // the creator's free callback for its data
};

Function* newFunction(Core& core, std::function<void(const Map&, Map&)> call, std::function<void()> freeData);
Function* addFunctionRef(Function* function);
void releaseFunction(Function* function);
// Calls the free callback and frees the function whatever its count.
void destroyFunction(Function* function);

}  // namespace ehost
