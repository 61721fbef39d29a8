/*
 * Opens the instrumented plugin library and looks up its four control functions by their exported
 * names. A failed open or lookup leaves null pointers, so ready() must be true before live() or
 * allocations() is called, as both call through them unchecked. One object, built on the first
 * loadInstrumentation() call, serves the whole run.
 */
#include "instrumentation.h"

#include "plugin_host.h"
#include "shared_library.h"

namespace hushlet_test {

Instrumentation::Instrumentation() : handle(ehost::openSharedLibrary(INSTRUMENTED_PLUGIN, nullptr)) {
    if (handle) {
        startCounting = reinterpret_cast<StartCountingFunction>(ehost::findSharedLibrarySymbol(handle, START_COUNTING_SYMBOL));
        allocationCount = reinterpret_cast<AllocationCountFunction>(ehost::findSharedLibrarySymbol(handle, ALLOCATION_COUNT_SYMBOL));
        allocationRecord = reinterpret_cast<AllocationRecordFunction>(ehost::findSharedLibrarySymbol(handle, ALLOCATION_RECORD_SYMBOL));
        liveAllocations = reinterpret_cast<LiveAllocationsFunction>(ehost::findSharedLibrarySymbol(handle, LIVE_ALLOCATIONS_SYMBOL));
    }
}

Instrumentation::~Instrumentation() {
    if (handle) {
        ehost::closeSharedLibrary(handle);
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
    // The library refuses the first ordinal beyond its count or beyond the 64 records it keeps,
    // which ends the loop: 70 allocations give 64 entries.
    for (long i = 0; allocationRecord(i, &allocation.bytes, &allocation.aligned); ++i) {
        kept.push_back(allocation);
    }
    return kept;
}

const Instrumentation& loadInstrumentation() {
    static const Instrumentation loaded;
    return loaded;
}

}  // namespace hushlet_test
