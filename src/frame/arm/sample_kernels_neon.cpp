// NEON is the AArch64 baseline: compiled with the build's own flags.
#include <arm_neon.h>

#include <cstddef>
#include <cstdint>

#include "arm/arm_sample_kernels.h"
#include "arm/neon_lanes.h"
#include "lane_passes.h"
#include "lane_samples.h"
#include "scalar_lanes.h"

namespace hushlet {
namespace {

void storeAsFloats(const uint16x8_t words, float* out) {
    vst1q_f32(out, vcvtq_f32_u32(vmovl_u16(vget_low_u16(words))));
    vst1q_f32(out + 4, vcvtq_f32_u32(vmovl_high_u16(words)));
}

void load8(const std::uint8_t* source, int stride, int width, int height, float* block) {
    loadBlocks(source, stride, width, height, block,
               [](const std::uint8_t* in, float* out) { storeAsFloats(vmovl_u8(vld1_u8(in)), out); });
}

void load16(const std::uint16_t* source, int stride, int width, int height, float* block) {
    loadBlocks(source, stride, width, height, block,
               [](const std::uint16_t* in, float* out) { storeAsFloats(vld1q_u16(in), out); });
}

// Four pairs of samples, one in each 32-bit lane: the even sample in its low
// half, the odd one in its high half.
void splitPairs(uint16x8_t words, float32x4_t& even, float32x4_t& odd) {
    const uint32x4_t pairs = vreinterpretq_u32_u16(words);
    even = vcvtq_f32_u32(vandq_u32(pairs, vdupq_n_u32(0xFFFF)));
    odd = vcvtq_f32_u32(vshrq_n_u32(pairs, 16));
}

void analyzeRow8(const std::uint8_t* in, float* out, int n, const TransformBuffers& buffers, const FilterBank& bank) {
    analyzeSampleRowWith<NeonLanes, ScalarLanes>(
        in, out, n, buffers, bank,
        [](const std::uint8_t* p, float32x4_t& even, float32x4_t& odd) __attribute__((always_inline)) {
            splitPairs(vmovl_u8(vld1_u8(p)), even, odd);
        },
        [n](const std::uint8_t* samples, float* floats) { load8(samples, 0, n, 1, floats); });
}

void analyzeRow16(const std::uint16_t* in, float* out, int n, const TransformBuffers& buffers,
                  const FilterBank& bank) {
    analyzeSampleRowWith<NeonLanes, ScalarLanes>(
        in, out, n, buffers, bank,
        [](const std::uint16_t* p, float32x4_t& even, float32x4_t& odd) __attribute__((always_inline)) {
            splitPairs(vld1q_u16(p), even, odd);
        },
        [n](const std::uint16_t* samples, float* floats) { load16(samples, 0, n, 1, floats); });
}

// Rounds half up by adding 0.5 and truncating, after clamping to 0 .. top as
// floats (the lanes' max and min give their second operand for NaN, as the
// portable comparisons do), so the narrowing never saturates: four 16-bit words.
uint16x4_t roundAndClamp(float32x4_t v, float32x4_t top) {
    float32x4_t t = vaddq_f32(v, vdupq_n_f32(0.5f));
    t = NeonLanes::max(t, vdupq_n_f32(0.0f));
    t = NeonLanes::min(t, top);
    return vmovn_u32(vcvtq_u32_f32(t));
}

// Eight floats rounded and clamped, as eight 16-bit words in order.
uint16x8_t roundClampAndNarrow(const float* in, float32x4_t top) {
    return vcombine_u16(roundAndClamp(vld1q_f32(in), top), roundAndClamp(vld1q_f32(in + 4), top));
}

// Pairs of even and odd samples rounded and clamped, as eight 16-bit words in order.
uint16x8_t roundClampAndInterleave(float32x4_t even, float32x4_t odd, float32x4_t top) {
    const uint16x4x2_t pairs = vzip_u16(roundAndClamp(even, top), roundAndClamp(odd, top));
    return vcombine_u16(pairs.val[0], pairs.val[1]);
}

void store8(const float* block, int stride, int width, int height, int peak, std::uint8_t* destination) {
    const float32x4_t top = vdupq_n_f32(static_cast<float>(peak));
    storeBlocks(block, stride, width, height, destination, [&](const float* in, std::uint8_t* out) {
        vst1_u8(out, vmovn_u16(roundClampAndNarrow(in, top)));
    });
}

void store16(const float* block, int stride, int width, int height, int peak, std::uint16_t* destination) {
    const float32x4_t top = vdupq_n_f32(static_cast<float>(peak));
    storeBlocks(block, stride, width, height, destination,
                [&](const float* in, std::uint16_t* out) { vst1q_u16(out, roundClampAndNarrow(in, top)); });
}

void synthesizeLevelStoring8(float* plane, int stride, int width, int height, const TransformBuffers& buffers,
                             const FilterBank& bank, int peak, std::uint8_t* destination) {
    const float32x4_t top = vdupq_n_f32(static_cast<float>(peak));
    synthesizeLevelStoringWith<NeonLanes, ScalarLanes>(
        plane, stride, width, height, buffers, bank, destination,
        [&](std::uint8_t* out, float32x4_t even, float32x4_t odd, int count) __attribute__((always_inline)) {
            const uint8x8_t bytes = vmovn_u16(roundClampAndInterleave(even, odd, top));
            storeFirstSamples<8>(out, count, [&](std::uint8_t* to) { vst1_u8(to, bytes); });
        },
        [&](int y, const float* row) {
            store8(row, stride, width, 1, peak, destination + static_cast<std::ptrdiff_t>(y) * stride);
        });
}

void synthesizeLevelStoring16(float* plane, int stride, int width, int height, const TransformBuffers& buffers,
                              const FilterBank& bank, int peak, std::uint16_t* destination) {
    const float32x4_t top = vdupq_n_f32(static_cast<float>(peak));
    synthesizeLevelStoringWith<NeonLanes, ScalarLanes>(
        plane, stride, width, height, buffers, bank, destination,
        [&](std::uint16_t* out, float32x4_t even, float32x4_t odd, int count) __attribute__((always_inline)) {
            const uint16x8_t words = roundClampAndInterleave(even, odd, top);
            storeFirstSamples<8>(out, count, [&](std::uint16_t* to) { vst1q_u16(to, words); });
        },
        [&](int y, const float* row) {
            store16(row, stride, width, 1, peak, destination + static_cast<std::ptrdiff_t>(y) * stride);
        });
}

void clamp(float* plane, int stride, int width, int height, float low, float high) {
    const ClampLanes::Rule<NeonLanes> rule = ClampLanes{low, high}.forLanes<NeonLanes>();
    clampBlocks(plane, stride, width, height, [&](const float* in, float* out) {
        vst1q_f32(out, rule(vld1q_f32(in)));
        vst1q_f32(out + 4, rule(vld1q_f32(in + 4)));
    });
}

void synthesizeRowsClamping(float* plane, int stride, int width, int height, float low, float high,
                            const TransformBuffers& buffers, const FilterBank& bank) {
    synthesizeRowsFinishing<ClampLanes, NeonLanes, ScalarLanes>(plane, stride, width, height, buffers, bank,
                                                                ClampLanes{low, high});
}

}  // namespace

constinit const SampleKernels NEON_SAMPLE_KERNELS = {load8,
                                                     load16,
                                                     store8,
                                                     store16,
                                                     analyzeRow8,
                                                     analyzeRow16,
                                                     synthesizeLevelStoring8,
                                                     synthesizeLevelStoring16,
                                                     clamp,
                                                     synthesizeRowsClamping};

}  // namespace hushlet
