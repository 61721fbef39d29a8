// Every allocation the plugin makes goes through these four functions, so that a
// test build can swap in an implementation that fails on demand. Each returns null
// on failure; each release accepts null.
#pragma once

#include <cstddef>

namespace hushlet {

inline constexpr std::size_t FLOAT_ALIGNMENT = 32;

// Float buffers and filter-bank arrays, FLOAT_ALIGNMENT-byte aligned.
float* allocateFloats(std::size_t count);
void releaseFloats(float* floats);

// The ordinary allocator, for the instance record and the level-size tables.
void* allocateBytes(std::size_t bytes);
void releaseBytes(void* bytes);

template <class T>
T* allocateArray(std::size_t count) {
    return static_cast<T*>(allocateBytes(count * sizeof(T)));
}

}  // namespace hushlet
