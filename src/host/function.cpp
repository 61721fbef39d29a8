/*
 * Manages the lifetime of callable functions. The creator holds the first reference, and the
 * release that drops the last one runs destroyFunction().
 */
#include "function.h"

#include "core.h"
#include "fatal.h"

namespace ehost {

Function* newFunction(Core& core, std::function<void(const Map&, Map&)> call, std::function<void()> freeData) {
    auto* f = new Function;
    f->core = &core;
    f->call = std::move(call);
    f->freeData = std::move(freeData);
    registerFunction(core, f);
    return f;
}

Function* addFunctionRef(Function* f) {
    if (f->refs.fetch_add(1, std::memory_order_relaxed) <= 0)
        fatal("a function was used after its last reference was freed");
    return f;
}

void releaseFunction(Function* f) {
    if (!f) return;
    int before = f->refs.fetch_sub(1, std::memory_order_acq_rel);
    if (before <= 0) fatal("freeFunc: the function has no references left (freed twice?)");
    if (before == 1) destroyFunction(f);
}

void destroyFunction(Function* f) {
    // Runs while the function is still registered and intact, before anything is torn down. An
    // empty freeData means there is nothing to free.
    if (f->freeData) f->freeData();
    unregisterFunction(*f->core, f);
    delete f;
}

}  // namespace ehost
