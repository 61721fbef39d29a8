// The plugin's allocation functions for the tests' instrumented build: allocations
// are counted and recorded, a chosen one fails, and what is still held is known.
// This state exists only in that build; the shipped library keeps none.
#include <array>
#include <atomic>
#include <cstdlib>
#include <new>

#include "allocation.h"
#include "instrumented_allocation.h"

namespace {

constexpr long RECORDED = 64;

struct Record {
    std::atomic<std::size_t> bytes;
    std::atomic<bool> aligned;
};

std::atomic<long> counted{0};
std::atomic<long> failing{-1};
std::atomic<long> liveAligned{0};
std::atomic<long> livePlain{0};
std::array<Record, RECORDED> records;

bool admit(std::size_t bytes, bool aligned) {
    const long ordinal = counted.fetch_add(1);
    if (ordinal < RECORDED) {
        records[static_cast<std::size_t>(ordinal)].bytes = bytes;
        records[static_cast<std::size_t>(ordinal)].aligned = aligned;
    }
    return ordinal != failing.load();
}

}  // namespace

namespace hushlet {

float* allocateFloats(std::size_t count) {
    if (!admit(count * sizeof(float), true)) {
        return nullptr;
    }
    auto* floats =
        static_cast<float*>(::operator new(count * sizeof(float), std::align_val_t{FLOAT_ALIGNMENT}, std::nothrow));
    liveAligned += floats ? 1 : 0;
    return floats;
}

void releaseFloats(float* floats) {
    liveAligned -= floats ? 1 : 0;
    ::operator delete(floats, std::align_val_t{FLOAT_ALIGNMENT}, std::nothrow);
}

void* allocateBytes(std::size_t bytes) {
    if (!admit(bytes, false)) {
        return nullptr;
    }
    void* memory = std::malloc(bytes);
    livePlain += memory ? 1 : 0;
    return memory;
}

void releaseBytes(void* bytes) {
    livePlain -= bytes ? 1 : 0;
    std::free(bytes);
}

}  // namespace hushlet

// Exported beside the entry points, for the tests to find.
#if defined(_WIN32)
#define TEST_EXPORT __declspec(dllexport)
#else
#define TEST_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

TEST_EXPORT void hushletTestStartCounting(long failingOrdinal) {
    failing = failingOrdinal;
    counted = 0;
}

TEST_EXPORT long hushletTestAllocationCount() {
    return counted.load();
}

TEST_EXPORT bool hushletTestAllocationRecord(long ordinal, std::size_t* bytes, bool* aligned) {
    if (ordinal < 0 || ordinal >= RECORDED || ordinal >= counted.load()) {
        return false;
    }
    *bytes = records[static_cast<std::size_t>(ordinal)].bytes;
    *aligned = records[static_cast<std::size_t>(ordinal)].aligned;
    return true;
}

TEST_EXPORT void hushletTestLiveAllocations(long* aligned, long* plain) {
    *aligned = liveAligned.load();
    *plain = livePlain.load();
}
}
