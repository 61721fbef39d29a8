// NEON is the AArch64 baseline: compiled with the build's own flags.
#include <arm_neon.h>

#include <cstddef>
#include <cstdint>

#include "arm/arm_sample_kernels.h"
#include "arm/neon_lanes.h"
#include "lane_passes.h"
#include "lane_row_sums.h"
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

// Eight samples from p as 16-bit words in order.
uint16x8_t widenToWords(const std::uint8_t* p) { return vmovl_u8(vld1_u8(p)); }
uint16x8_t widenToWords(const std::uint16_t* p) { return vld1q_u16(p); }

template <class Sample>
void analyzeRowOf(const Sample* in, float* out, int n, int shift, const TransformBuffers& buffers,
                  const FilterBank& bank) {
    analyzeSampleRowWith<NeonLanes, ScalarLanes>(NEON_SAMPLE_KERNELS, in, out, n, shift, buffers, bank,
                                                 [](const Sample* p, float32x4_t& even, float32x4_t& odd)
                                                     __attribute__((always_inline)) {
                                                         splitPairs(widenToWords(p), even, odd);
                                                     });
}

void analyzeFloatRow(const float* in, float* out, int n, int shift, const TransformBuffers& buffers,
                     const FilterBank& bank) {
    analyzeFloatRowWith<NeonLanes, ScalarLanes>(NEON_SAMPLE_KERNELS, in, out, n, shift, buffers, bank);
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

// Eight floats, a's four then b's, rounded and clamped, as eight 16-bit words in order.
uint16x8_t roundClampAndNarrow(float32x4_t a, float32x4_t b, float32x4_t top) {
    return vcombine_u16(roundAndClamp(a, top), roundAndClamp(b, top));
}

// Pairs of even and odd samples rounded and clamped, as eight 16-bit words in order.
uint16x8_t roundClampAndInterleave(float32x4_t even, float32x4_t odd, float32x4_t top) {
    const uint16x4x2_t pairs = vzip_u16(roundAndClamp(even, top), roundAndClamp(odd, top));
    return vcombine_u16(pairs.val[0], pairs.val[1]);
}

// Eight rounded samples as 16-bit words, into to.
void storeWords(std::uint8_t* to, uint16x8_t words) { vst1_u8(to, vmovn_u16(words)); }
void storeWords(std::uint16_t* to, uint16x8_t words) { vst1q_u16(to, words); }

template <class Sample>
void storeRows(const float* block, int stride, int width, int height, int peak, Sample* destination) {
    const float32x4_t top = vdupq_n_f32(static_cast<float>(peak));
    storeBlocks(block, stride, width, height, destination, [&](const float* in, Sample* out) {
        storeWords(out, roundClampAndNarrow(vld1q_f32(in), vld1q_f32(in + 4), top));
    });
}

template <class Sample>
void addRowDivideAndStore(const float* total, const float* row, int width, int count, int peak, Sample* out) {
    const float32x4_t top = vdupq_n_f32(static_cast<float>(peak));
    addRowDivideAndStoreWith<NeonLanes>(total, row, width, count, out,
                                        [&](Sample* to, const float32x4_t* q) __attribute__((always_inline)) {
                                            storeWords(to, roundClampAndNarrow(q[0], q[1], top));
                                        });
}

template <class Sample>
void synthesizeLevelInto(float* plane, int stride, int width, int height, const TransformBuffers& buffers,
                         const FilterBank& bank, int peak, Sample* destination, int destinationStride,
                         bool streaming) {
    const float32x4_t top = vdupq_n_f32(static_cast<float>(peak));
    // Plain stores also where streaming is allowed, as NeonLanes::stream stores.
    synthesizeLevelStoringWith<NeonLanes, ScalarLanes>(
        NEON_SAMPLE_KERNELS, plane, stride, width, height, buffers, bank, peak, destination, destinationStride,
        streaming, [top](Sample* out, float32x4_t even, float32x4_t odd, int count, bool /*stream*/)
                       __attribute__((always_inline)) {
            const uint16x8_t words = roundClampAndInterleave(even, odd, top);
            storeFirstSamples<8>(out, count, [&](Sample* to) { storeWords(to, words); });
        });
}

void clamp(float* plane, int stride, int width, int height, float low, float high) {
    const ClampLanes::Rule<NeonLanes> rule = ClampLanes{low, high}.forLanes<NeonLanes>();
    clampBlocks(plane, stride, width, height, [&](const float* in, float* out) {
        vst1q_f32(out, rule(vld1q_f32(in)));
        vst1q_f32(out + 4, rule(vld1q_f32(in + 4)));
    });
}

void synthesizeLevelClamping(float* plane, int stride, int width, int height, const TransformBuffers& buffers,
                             const FilterBank& bank, float low, float high, float* destination,
                             int destinationStride) {
    synthesizeLevelClampingWith<NeonLanes, ScalarLanes>(
        plane, stride, width, height, buffers, bank, low, high, destination, destinationStride);
}

}  // namespace

constinit const SampleKernels NEON_SAMPLE_KERNELS = {load8,
                                                     load16,
                                                     storeRows<std::uint8_t>,
                                                     storeRows<std::uint16_t>,
                                                     analyzeRowOf<std::uint8_t>,
                                                     analyzeRowOf<std::uint16_t>,
                                                     analyzeFloatRow,
                                                     synthesizeLevelInto<std::uint8_t>,
                                                     synthesizeLevelInto<std::uint16_t>,
                                                     clamp,
                                                     synthesizeLevelClamping,
                                                     addRowDivideAndStore<std::uint8_t>,
                                                     addRowDivideAndStore<std::uint16_t>,
                                                     addRowDivideAndClampWith<NeonLanes>};

}  // namespace hushlet
