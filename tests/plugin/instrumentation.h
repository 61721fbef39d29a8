// The controls of the tests' instrumented build of the plugin, looked up once.
// The library stays open for the whole run, so that its counters are the ones
// every core's copy of the plugin uses.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "instrumented_allocation.h"

namespace hushlet_test {

struct Allocation {
    std::size_t bytes;
    bool aligned;
    bool operator==(const Allocation&) const = default;
};

struct Instrumentation {
    Instrumentation();
    ~Instrumentation();
    Instrumentation(const Instrumentation&) = delete;
    Instrumentation& operator=(const Instrumentation&) = delete;

    bool ready() const;
    // Aligned and plain allocations of the plugin not yet released.
    std::pair<long, long> live() const;
    // The allocations counted since startCounting, as far as they were kept.
    std::vector<Allocation> allocations() const;

    void* handle;
    StartCountingFunction startCounting = nullptr;
    AllocationCountFunction allocationCount = nullptr;
    AllocationRecordFunction allocationRecord = nullptr;
    LiveAllocationsFunction liveAllocations = nullptr;
};

const Instrumentation& loadInstrumentation();

}  // namespace hushlet_test
