#include "integer_load_store.h"

#include <cstddef>

namespace hushlet {

namespace {

template <class Sample>
void loadSamples(const Sample* source, int stride, int width, int height, float* block) {
    for (int y = 0; y < height; ++y) {
        const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            block[row + x] = static_cast<float>(source[row + x]);
        }
    }
}

// Rounds half up by adding 0.5 in single precision and truncating. The bounds are
// applied before the conversion to an integer, which gives the same result as
// clamping the truncated value and keeps the conversion defined for any float.
template <class Sample>
void storeSamples(const float* block, int stride, int width, int height, int peak, Sample* destination) {
    const auto top = static_cast<float>(peak);
    for (int y = 0; y < height; ++y) {
        const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            float t = block[row + x] + 0.5f;
            t = t > 0.0f ? t : 0.0f;
            t = t < top ? t : top;
            destination[row + x] = static_cast<Sample>(static_cast<int>(t));
        }
    }
}

}  // namespace

void loadPlane(const std::uint8_t* source, int stride, int width, int height, float* block) {
    loadSamples(source, stride, width, height, block);
}

void loadPlane(const std::uint16_t* source, int stride, int width, int height, float* block) {
    loadSamples(source, stride, width, height, block);
}

void storePlane(const float* block, int stride, int width, int height, int peak, std::uint8_t* destination) {
    storeSamples(block, stride, width, height, peak, destination);
}

void storePlane(const float* block, int stride, int width, int height, int peak, std::uint16_t* destination) {
    storeSamples(block, stride, width, height, peak, destination);
}

}  // namespace hushlet
