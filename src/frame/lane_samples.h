// The integer load and store and the float clamp over SIMD lanes, a block of
// BLOCK_SAMPLES samples at a time; the last few samples of a row go through zeroed
// block buffers, so that every sample gets the same conversion and nothing past
// the width is touched.
//
// Only the instruction-set files include this header, each with its own block
// conversions; everything here has internal linkage, so that no code compiled for
// one instruction set is linked into another.
#pragma once

#include <cstddef>
#include <cstring>

namespace hushlet {
namespace {

constexpr int BLOCK_SAMPLES = 8;

// convert(const Sample* in, float* out) converts one block.
template <class Sample, class Convert>
void loadBlocks(const Sample* source, int stride, int width, int height, float* block, const Convert& convert) {
    for (int y = 0; y < height; ++y) {
        const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(y) * stride;
        int x = 0;
        for (; x + BLOCK_SAMPLES <= width; x += BLOCK_SAMPLES) {
            convert(source + row + x, block + row + x);
        }
        if (x < width) {
            const auto count = static_cast<std::size_t>(width - x);
            Sample in[BLOCK_SAMPLES] = {};
            float out[BLOCK_SAMPLES];
            std::memcpy(in, source + row + x, sizeof(Sample) * count);
            convert(in, out);
            std::memcpy(block + row + x, out, sizeof(float) * count);
        }
    }
}

// convert(const float* in, Sample* out) rounds, clamps and narrows one block.
template <class Sample, class Convert>
void storeBlocks(const float* block, int stride, int width, int height, Sample* destination, const Convert& convert) {
    for (int y = 0; y < height; ++y) {
        const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(y) * stride;
        int x = 0;
        for (; x + BLOCK_SAMPLES <= width; x += BLOCK_SAMPLES) {
            convert(block + row + x, destination + row + x);
        }
        if (x < width) {
            const auto count = static_cast<std::size_t>(width - x);
            float in[BLOCK_SAMPLES] = {};
            Sample out[BLOCK_SAMPLES];
            std::memcpy(in, block + row + x, sizeof(float) * count);
            convert(in, out);
            std::memcpy(destination + row + x, out, sizeof(Sample) * count);
        }
    }
}

// The clamp v = min(max(v, low), high) for whichever lanes a pass runs on.
struct ClampLanes {
    float low;
    float high;

    template <class V>
    struct Rule {
        typename V::Reg low;
        typename V::Reg high;
        [[gnu::always_inline]] typename V::Reg operator()(typename V::Reg v) const {
            return V::min(V::max(v, low), high);
        }
    };
    template <class V>
    Rule<V> forLanes() const {
        return {V::broadcast(low), V::broadcast(high)};
    }
};

// convert(const float* in, float* out) clamps one block.
template <class Convert>
void clampBlocks(float* plane, int stride, int width, int height, const Convert& convert) {
    for (int y = 0; y < height; ++y) {
        float* row = plane + static_cast<std::ptrdiff_t>(y) * stride;
        int x = 0;
        for (; x + BLOCK_SAMPLES <= width; x += BLOCK_SAMPLES) {
            convert(row + x, row + x);
        }
        if (x < width) {
            const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(width - x);
            float lanes[BLOCK_SAMPLES] = {};
            std::memcpy(lanes, row + x, bytes);
            convert(lanes, lanes);
            std::memcpy(row + x, lanes, bytes);
        }
    }
}

}  // namespace
}  // namespace hushlet
