/*
 * Loads the instrumented plugin and reaches its allocation counters through looked-up function
 * pointers. A symbol that is not found gives a null pointer, which ready() reports. Check it
 * first, because the other calls go through the pointers without testing them.
 */
#include "instrumentation.h"

#include <dlfcn.h>

#include "plugin_host.h"

namespace hushlet_test {

Instrumentation::Instrumentation() : handle(dlopen(INSTRUMENTED_PLUGIN, RTLD_NOW | RTLD_LOCAL)) {
    if (handle) {
        startCounting = reinterpret_cast<StartCountingFunction>(dlsym(handle, START_COUNTING_SYMBOL));
        allocationCount = reinterpret_cast<AllocationCountFunction>(dlsym(handle, ALLOCATION_COUNT_SYMBOL));
        allocationRecord = reinterpret_cast<AllocationRecordFunction>(dlsym(handle, ALLOCATION_RECORD_SYMBOL));
        liveAllocations = reinterpret_cast<LiveAllocationsFunction>(dlsym(handle, LIVE_ALLOCATIONS_SYMBOL));
    }
}

Instrumentation::~Instrumentation() {
    if (handle) {
        dlclose(handle);
    }
}

bool Instrumentation::ready() const {
    return startCounting && allocationCount && allocationRecord && liveAllocations;
}

std::pair<long, long> Instrumentation::live() const {
    long aligned = 0;
    long plain = 0;
    liveAllocations(&aligned, &plain);
    return {aligned, plain};
}

std::vector<Allocation> Instrumentation::allocations() const {
    std::vector<Allocation> kept;
    Allocation allocation{};
    // Reads records from index 0 until the plugin reports none at that index, so no count is
    // needed beforehand.
    for (long i = 0; allocationRecord(i, &allocation.bytes, &allocation.aligned); ++i) {
        kept.push_back(allocation);
    }
    return kept;
}

const Instrumentation& loadInstrumentation() {
    // Built at the first call, once even if threads race to it, and shared by later callers.
    static const Instrumentation loaded;
    return loaded;
}

}  // namespace hushlet_test
