/*
 * Serves the global operator new and delete from malloc and free, keeping the largest requested
 * size in one atomic.
 */
#include "largest_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> largest{0};

void* allocate(std::size_t bytes) {
    std::size_t seen = largest.load();
    // A failed exchange reloads seen, so the loop ends once this size is stored or one at least as
    // large is found.
    while (bytes > seen && !largest.compare_exchange_weak(seen, bytes)) {
    }
    // malloc(0) may return null, which would look like exhausted memory.
    if (void* memory = std::malloc(bytes == 0 ? 1 : bytes)) {
        return memory;
    }
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t bytes) {
    return allocate(bytes);
}

void* operator new[](std::size_t bytes) {
    return allocate(bytes);
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete[](void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace hushlet_test {

void resetLargestAllocation() {
    largest = 0;
}

std::size_t largestAllocation() {
    return largest.load();
}

}  // namespace hushlet_test
