// The plugin's allocation functions as the benchmark links them: the ordinary
// allocator, each block behind a header with its size, so that what is held can
// be counted.
#include <atomic>
#include <cstdlib>
#include <new>

#include "allocation.h"
#include "allocation_count.h"

namespace {

// A multiple of FLOAT_ALIGNMENT, so that the block after it keeps the alignment.
constexpr std::size_t HEADER_BYTES = 64;
static_assert(HEADER_BYTES % hushlet::FLOAT_ALIGNMENT == 0);

std::atomic<std::size_t> held{0};
std::atomic<std::size_t> peak{0};
std::atomic<std::size_t> heldAtReset{0};

void* withHeader(void* block, std::size_t bytes) {
    if (!block) {
        return nullptr;
    }
    *static_cast<std::size_t*>(block) = bytes;
    const std::size_t now = held.fetch_add(bytes) + bytes;
    std::size_t before = peak.load();
    while (now > before && !peak.compare_exchange_weak(before, now)) {
    }
    return static_cast<char*>(block) + HEADER_BYTES;
}

void* headerOf(void* block) {
    void* header = static_cast<char*>(block) - HEADER_BYTES;
    held.fetch_sub(*static_cast<std::size_t*>(header));
    return header;
}

}  // namespace

namespace hushlet {

float* allocateFloats(std::size_t count) {
    const std::size_t bytes = count * sizeof(float);
    return static_cast<float*>(
        withHeader(::operator new(HEADER_BYTES + bytes, std::align_val_t{FLOAT_ALIGNMENT}, std::nothrow), bytes));
}

void releaseFloats(float* floats) {
    if (floats) {
        ::operator delete(headerOf(floats), std::align_val_t{FLOAT_ALIGNMENT}, std::nothrow);
    }
}

void* allocateBytes(std::size_t bytes) {
    return withHeader(std::malloc(HEADER_BYTES + bytes), bytes);
}

void releaseBytes(void* bytes) {
    if (bytes) {
        std::free(headerOf(bytes));
    }
}

}  // namespace hushlet

namespace hushlet::bench {

void resetHeldPeak() {
    heldAtReset = held.load();
    peak = heldAtReset.load();
}

std::size_t heldPeakBytes() {
    return peak.load() - heldAtReset.load();
}

}  // namespace hushlet::bench
