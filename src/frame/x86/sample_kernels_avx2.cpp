// Compiled with -mavx2 only.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "lane_passes.h"
#include "lane_row_sums.h"
#include "lane_samples.h"
#include "scalar_lanes.h"
#include "x86/avx2_lanes.h"
#include "x86/x86_sample_kernels.h"

namespace hushlet {
namespace {

void load8(const std::uint8_t* source, int stride, int width, int height, float* block) {
    loadBlocks(source, stride, width, height, block, [](const std::uint8_t* in, float* out) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
        _mm256_storeu_ps(out, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes)));
    });
}

void load16(const std::uint16_t* source, int stride, int width, int height, float* block) {
    loadBlocks(source, stride, width, height, block, [](const std::uint16_t* in, float* out) {
        const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm256_storeu_ps(out, _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(words)));
    });
}

// Sixteen samples widened to 16-bit words, so each 32-bit lane holds a pair:
// the even sample in its low half, the odd one in its high half.
void splitPairs(__m256i pairs, __m256& even, __m256& odd) {
    even = _mm256_cvtepi32_ps(_mm256_and_si256(pairs, _mm256_set1_epi32(0xFFFF)));
    odd = _mm256_cvtepi32_ps(_mm256_srli_epi32(pairs, 16));
}

// Sixteen samples from p as 16-bit words in order.
__m256i widenToWords(const std::uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
__m256i widenToWords(const std::uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

template <class Sample>
void analyzeRowOf(const Sample* in, float* out, int n, int shift, const TransformBuffers& buffers,
                  const FilterBank& bank) {
    analyzeSampleRowWith<Avx2Lanes, Avx2HalfLanes, ScalarLanes>(
        AVX2_SAMPLE_KERNELS, in, out, n, shift, buffers, bank,
        [](const Sample* p, __m256& even, __m256& odd)
            __attribute__((always_inline)) { splitPairs(widenToWords(p), even, odd); });
}

void analyzeFloatRow(const float* in, float* out, int n, int shift, const TransformBuffers& buffers,
                     const FilterBank& bank) {
    analyzeFloatRowWith<Avx2Lanes, Avx2HalfLanes, ScalarLanes>(AVX2_SAMPLE_KERNELS, in, out, n, shift, buffers, bank);
}

// Rounds half up by adding 0.5 and truncating, after clamping to 0 .. top as
// floats (max and min return their second operand for NaN, as the portable
// comparisons do), so the narrowing that follows never saturates.
__m256i roundAndClamp(__m256 v, __m256 top) {
    __m256 t = _mm256_add_ps(v, _mm256_set1_ps(0.5f));
    t = _mm256_max_ps(t, _mm256_setzero_ps());
    t = _mm256_min_ps(t, top);
    return _mm256_cvttps_epi32(t);
}

// Eight floats rounded and clamped, as eight 16-bit words in order.
__m128i roundClampAndNarrow(__m256 v, __m256 top) {
    const __m256i integers = roundAndClamp(v, top);
    return _mm_packus_epi32(_mm256_castsi256_si128(integers), _mm256_extracti128_si256(integers, 1));
}

// Eight rounded samples as 16-bit words, into to.
void storeEightWords(std::uint8_t* to, __m128i words) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(words, words));
}
void storeEightWords(std::uint16_t* to, __m128i words) { _mm_storeu_si128(reinterpret_cast<__m128i*>(to), words); }

// Pairs of even and odd samples rounded and clamped, as sixteen 16-bit words in
// order: packed within each 128-bit half, then interleaved there.
__m256i roundClampAndInterleave(__m256 even, __m256 odd, __m256 top) {
    const __m256i halves = _mm256_packus_epi32(roundAndClamp(even, top), roundAndClamp(odd, top));
    const __m256i order = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15,  //
                                           0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    return _mm256_shuffle_epi8(halves, order);
}

template <class Sample>
void storeRows(const float* block, int stride, int width, int height, int peak, Sample* destination) {
    const __m256 top = _mm256_set1_ps(static_cast<float>(peak));
    storeBlocks(block, stride, width, height, destination, [&](const float* in, Sample* out) {
        storeEightWords(out, roundClampAndNarrow(_mm256_loadu_ps(in), top));
    });
}

template <class Sample>
void addRowDivideAndStore(const float* total, const float* row, int width, int count, int peak, Sample* out) {
    const __m256 top = _mm256_set1_ps(static_cast<float>(peak));
    addRowDivideAndStoreWith<Avx2Lanes>(total, row, width, count, out,
                                        [&](Sample* to, const __m256* q) __attribute__((always_inline)) {
                                            storeEightWords(to, roundClampAndNarrow(q[0], top));
                                        });
}

// Sixteen rounded samples as 16-bit words, into to, or with stream past the
// cache into to aligned to them.
void storeWords(std::uint8_t* to, __m256i words, bool stream) {
    const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
    if (stream) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(to), bytes);
    } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
    }
}
void storeWords(std::uint16_t* to, __m256i words, bool stream) {
    if (stream) {
        _mm256_stream_si256(reinterpret_cast<__m256i*>(to), words);
    } else {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), words);
    }
}

template <class Sample>
void synthesizeLevelInto(float* plane, int stride, int width, int height, const TransformBuffers& buffers,
                         const FilterBank& bank, int peak, Sample* destination, int destinationStride,
                         bool streaming) {
    const __m256 top = _mm256_set1_ps(static_cast<float>(peak));
    synthesizeLevelStoringWith<Avx2Lanes, Avx2HalfLanes, ScalarLanes>(
        AVX2_SAMPLE_KERNELS, plane, stride, width, height, buffers, bank, peak, destination, destinationStride,
        streaming, [top](Sample* out, __m256 even, __m256 odd, int count, bool stream) __attribute__((always_inline)) {
            const __m256i words = roundClampAndInterleave(even, odd, top);
            storeFirstSamples<16>(out, count, [&](Sample* to) { storeWords(to, words, stream); });
        });
}

// v = min(max(v, low), high): max and min return their second operand for NaN,
// as the portable comparisons give low for it.
void clamp(float* plane, int stride, int width, int height, float low, float high) {
    const __m256 lowest = _mm256_set1_ps(low);
    const __m256 highest = _mm256_set1_ps(high);
    clampBlocks(plane, stride, width, height, [&](const float* in, float* out) {
        _mm256_storeu_ps(out, _mm256_min_ps(_mm256_max_ps(_mm256_loadu_ps(in), lowest), highest));
    });
}

void synthesizeLevelClamping(float* plane, int stride, int width, int height, const TransformBuffers& buffers,
                             const FilterBank& bank, float low, float high, float* destination,
                             int destinationStride) {
    synthesizeLevelClampingWith<Avx2Lanes, Avx2HalfLanes, ScalarLanes>(
        plane, stride, width, height, buffers, bank, low, high, destination, destinationStride);
}

}  // namespace

constinit const SampleKernels AVX2_SAMPLE_KERNELS = {load8,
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
                                                     addRowDivideAndClampWith<Avx2Lanes>};

}  // namespace hushlet
