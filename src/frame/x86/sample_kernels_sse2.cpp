// Compiled with -msse2 only.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "lane_passes.h"
#include "lane_samples.h"
#include "scalar_lanes.h"
#include "x86/sse2_lanes.h"
#include "x86/x86_sample_kernels.h"

namespace hushlet {
namespace {

void load8(const std::uint8_t* source, int stride, int width, int height, float* block) {
    loadBlocks(source, stride, width, height, block, [](const std::uint8_t* in, float* out) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i words = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in)), zero);
        _mm_storeu_ps(out, _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero)));
        _mm_storeu_ps(out + 4, _mm_cvtepi32_ps(_mm_unpackhi_epi16(words, zero)));
    });
}

void load16(const std::uint16_t* source, int stride, int width, int height, float* block) {
    loadBlocks(source, stride, width, height, block, [](const std::uint16_t* in, float* out) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm_storeu_ps(out, _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero)));
        _mm_storeu_ps(out + 4, _mm_cvtepi32_ps(_mm_unpackhi_epi16(words, zero)));
    });
}

// Eight samples widened to 16-bit words, so each 32-bit lane holds a pair: the
// even sample in its low half, the odd one in its high half.
void splitPairs(__m128i pairs, __m128& even, __m128& odd) {
    even = _mm_cvtepi32_ps(_mm_and_si128(pairs, _mm_set1_epi32(0xFFFF)));
    odd = _mm_cvtepi32_ps(_mm_srli_epi32(pairs, 16));
}

void analyzeRow8(const std::uint8_t* in, float* out, int n, const TransformBuffers& buffers, const FilterBank& bank) {
    analyzeSampleRowWith<Sse2Lanes, ScalarLanes>(
        in, out, n, buffers, bank,
        [](const std::uint8_t* p, __m128& even, __m128& odd) __attribute__((always_inline)) {
            const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
            splitPairs(_mm_unpacklo_epi8(bytes, _mm_setzero_si128()), even, odd);
        },
        [n](const std::uint8_t* samples, float* floats) { load8(samples, 0, n, 1, floats); });
}

void analyzeRow16(const std::uint16_t* in, float* out, int n, const TransformBuffers& buffers,
                  const FilterBank& bank) {
    analyzeSampleRowWith<Sse2Lanes, ScalarLanes>(
        in, out, n, buffers, bank,
        [](const std::uint16_t* p, __m128& even, __m128& odd) __attribute__((always_inline)) {
            splitPairs(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), even, odd);
        },
        [n](const std::uint16_t* samples, float* floats) { load16(samples, 0, n, 1, floats); });
}

// Rounds half up by adding 0.5 and truncating, after clamping to 0 .. top as
// floats (max and min return their second operand for NaN, as the portable
// comparisons do), so the narrowing that follows never saturates.
__m128i roundAndClamp(__m128 v, __m128 top) {
    __m128 t = _mm_add_ps(v, _mm_set1_ps(0.5f));
    t = _mm_max_ps(t, _mm_setzero_ps());
    t = _mm_min_ps(t, top);
    return _mm_cvttps_epi32(t);
}

// Eight rounded and clamped samples, a's four then b's, as bytes in the low half
// or as words.
__m128i narrowTo8(__m128i a, __m128i b) {
    const __m128i words = _mm_packs_epi32(a, b);
    return _mm_packus_epi16(words, words);
}

__m128i narrowTo16(__m128i a, __m128i b) {
    // SSE2 packs only signed: shift 0 .. 65535 into the signed range and back.
    const __m128i half = _mm_set1_epi32(32768);
    const __m128i halfWords = _mm_set1_epi16(static_cast<short>(-32768));
    return _mm_add_epi16(_mm_packs_epi32(_mm_sub_epi32(a, half), _mm_sub_epi32(b, half)), halfWords);
}

void store8(const float* block, int stride, int width, int height, int peak, std::uint8_t* destination) {
    const __m128 top = _mm_set1_ps(static_cast<float>(peak));
    storeBlocks(block, stride, width, height, destination, [&](const float* in, std::uint8_t* out) {
        const __m128i bytes = narrowTo8(roundAndClamp(_mm_loadu_ps(in), top), roundAndClamp(_mm_loadu_ps(in + 4), top));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
    });
}

void store16(const float* block, int stride, int width, int height, int peak, std::uint16_t* destination) {
    const __m128 top = _mm_set1_ps(static_cast<float>(peak));
    storeBlocks(block, stride, width, height, destination, [&](const float* in, std::uint16_t* out) {
        const __m128i words =
            narrowTo16(roundAndClamp(_mm_loadu_ps(in), top), roundAndClamp(_mm_loadu_ps(in + 4), top));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), words);
    });
}

// Pairs of even and odd samples rounded and clamped, narrowed by narrow in order.
template <class Narrow>
[[gnu::always_inline]] inline __m128i roundClampAndInterleave(__m128 even, __m128 odd, __m128 top,
                                                              const Narrow& narrow) {
    const __m128i e = roundAndClamp(even, top);
    const __m128i o = roundAndClamp(odd, top);
    return narrow(_mm_unpacklo_epi32(e, o), _mm_unpackhi_epi32(e, o));
}

void synthesizeLevelStoring8(float* plane, int stride, int width, int height, const TransformBuffers& buffers,
                             const FilterBank& bank, int peak, std::uint8_t* destination) {
    const __m128 top = _mm_set1_ps(static_cast<float>(peak));
    synthesizeLevelStoringWith<Sse2Lanes, ScalarLanes>(
        plane, stride, width, height, buffers, bank, destination,
        [&](std::uint8_t* out, __m128 even, __m128 odd, int count) __attribute__((always_inline)) {
            const __m128i bytes = roundClampAndInterleave(even, odd, top, narrowTo8);
            storeFirstSamples<8>(out, count, [&](std::uint8_t* to) {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(to), bytes);
            });
        },
        [&](int y, const float* row) {
            store8(row, stride, width, 1, peak, destination + static_cast<std::ptrdiff_t>(y) * stride);
        });
}

void synthesizeLevelStoring16(float* plane, int stride, int width, int height, const TransformBuffers& buffers,
                              const FilterBank& bank, int peak, std::uint16_t* destination) {
    const __m128 top = _mm_set1_ps(static_cast<float>(peak));
    synthesizeLevelStoringWith<Sse2Lanes, ScalarLanes>(
        plane, stride, width, height, buffers, bank, destination,
        [&](std::uint16_t* out, __m128 even, __m128 odd, int count) __attribute__((always_inline)) {
            const __m128i words = roundClampAndInterleave(even, odd, top, narrowTo16);
            storeFirstSamples<8>(out, count, [&](std::uint16_t* to) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to), words);
            });
        },
        [&](int y, const float* row) {
            store16(row, stride, width, 1, peak, destination + static_cast<std::ptrdiff_t>(y) * stride);
        });
}

// v = min(max(v, low), high): max and min return their second operand for NaN,
// as the portable comparisons give low for it.
void clamp(float* plane, int stride, int width, int height, float low, float high) {
    const __m128 lowest = _mm_set1_ps(low);
    const __m128 highest = _mm_set1_ps(high);
    clampBlocks(plane, stride, width, height, [&](const float* in, float* out) {
        _mm_storeu_ps(out, _mm_min_ps(_mm_max_ps(_mm_loadu_ps(in), lowest), highest));
        _mm_storeu_ps(out + 4, _mm_min_ps(_mm_max_ps(_mm_loadu_ps(in + 4), lowest), highest));
    });
}

void synthesizeRowsClamping(float* plane, int stride, int width, int height, float low, float high,
                            const TransformBuffers& buffers, const FilterBank& bank) {
    synthesizeRowsFinishing<ClampLanes, Sse2Lanes, ScalarLanes>(plane, stride, width, height, buffers, bank, ClampLanes{low, high});
}

}  // namespace

constinit const SampleKernels SSE2_SAMPLE_KERNELS = {load8,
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
