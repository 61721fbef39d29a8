// The control functions that the tests' instrumented build of the plugin exports
// beside its entry point. The shipped library has none of them.
#pragma once

#include <cstddef>

extern "C" {

// Starts a new count of the plugin's allocations; the one numbered failing
// (0-based, in the order they are made) fails, none when failing is negative.
using StartCountingFunction = void (*)(long failing);
// Allocations made since the count started.
using AllocationCountFunction = long (*)();
// Size and kind of one counted allocation (the first few are kept); false when not kept.
using AllocationRecordFunction = bool (*)(long ordinal, std::size_t* bytes, bool* aligned);
// Allocations of each kind not yet released, over the life of the library.
using LiveAllocationsFunction = void (*)(long* aligned, long* plain);
}

inline constexpr const char* START_COUNTING_SYMBOL = "hushletTestStartCounting";
inline constexpr const char* ALLOCATION_COUNT_SYMBOL = "hushletTestAllocationCount";
inline constexpr const char* ALLOCATION_RECORD_SYMBOL = "hushletTestAllocationRecord";
inline constexpr const char* LIVE_ALLOCATIONS_SYMBOL = "hushletTestLiveAllocations";
