/*
 * Two allocation pairs that must not be mixed: floats use the aligned, non-throwing operator new
 * and delete, bytes use malloc and free, and neither clears its memory.
 */
#include "allocation.h"

#include <cstdlib>
#include <new>

namespace hushlet {

float* allocateFloats(std::size_t count) {
    return static_cast<float*>(::operator new(count * sizeof(float), std::align_val_t{FLOAT_ALIGNMENT}, std::nothrow));
}

void releaseFloats(float* floats) {
    ::operator delete(floats, std::align_val_t{FLOAT_ALIGNMENT}, std::nothrow);
}

void* allocateBytes(std::size_t bytes) {
    return std::malloc(bytes);
}

void releaseBytes(void* bytes) {
    std::free(bytes);
}

}  // namespace hushlet
