/*
 * Bounds a float plane in place, leaving the samples between width and stride untouched.
 */
#include "float_clamp.h"

#include <cstddef>

namespace hushlet {

void clampPlane(float* plane, int stride, int width, int height, float low, float high) {
    for (int y = 0; y < height; ++y) {
        // Widened before multiplying, so a large plane's offset cannot overflow int.
        float* row = plane + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            float v = row[x] > low ? row[x] : low;
            v = v < high ? v : high;
            row[x] = v;
        }
    }
}

}  // namespace hushlet
