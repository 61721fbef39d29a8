// Compiled with -mavx512f -mavx512bw only.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "lane_passes.h"
#include "lane_row_sums.h"
#include "lane_samples.h"
#include "scalar_lanes.h"
#include "x86/avx512_lanes.h"
#include "x86/x86_sample_kernels.h"

namespace hushlet {
namespace {

constexpr int LANES = Avx512Lanes::COUNT;

void load8(const std::uint8_t* source, int stride, int width, int height, float* block) {
    loadBlocks<LANES>(source, stride, width, height, block, [](const std::uint8_t* in, float* out) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm512_storeu_ps(out, _mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(bytes)));
    });
}

void load16(const std::uint16_t* source, int stride, int width, int height, float* block) {
    loadBlocks<LANES>(source, stride, width, height, block, [](const std::uint16_t* in, float* out) {
        const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        _mm512_storeu_ps(out, _mm512_cvtepi32_ps(_mm512_cvtepu16_epi32(words)));
    });
}

// Thirty-two samples widened to 16-bit words, so each 32-bit lane holds a pair:
// the even sample in its low half, the odd one in its high half.
void splitPairs(__m512i pairs, __m512& even, __m512& odd) {
    even = _mm512_cvtepi32_ps(_mm512_and_si512(pairs, _mm512_set1_epi32(0xFFFF)));
    odd = _mm512_cvtepi32_ps(_mm512_srli_epi32(pairs, 16));
}

// Thirty-two samples from p as 16-bit words in order.
__m512i widenToWords(const std::uint8_t* p) {
    return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}
__m512i widenToWords(const std::uint16_t* p) { return _mm512_loadu_si512(p); }

template <class Sample>
void analyzeRowOf(const Sample* in, float* out, int n, int shift, const TransformBuffers& buffers,
                  const FilterBank& bank) {
    analyzeSampleRowWith<Avx512Lanes, Avx2Lanes, Sse2Lanes, ScalarLanes>(
        AVX512_SAMPLE_KERNELS, in, out, n, shift, buffers, bank,
        [](const Sample* p, __m512& even, __m512& odd)
            __attribute__((always_inline)) { splitPairs(widenToWords(p), even, odd); });
}

void analyzeFloatRow(const float* in, float* out, int n, int shift, const TransformBuffers& buffers,
                     const FilterBank& bank) {
    analyzeFloatRowWith<Avx512Lanes, Avx2Lanes, Sse2Lanes, ScalarLanes>(AVX512_SAMPLE_KERNELS, in, out, n, shift,
                                                                      buffers, bank);
}

// Rounds half up by adding 0.5 and truncating, after clamping to 0 .. top as
// floats (max and min return their second operand for NaN, as the portable
// comparisons do), so that the narrowing that follows, which drops the high
// bits, keeps the whole value.
__m512i roundAndClamp(__m512 v, __m512 top) {
    __m512 t = _mm512_add_ps(v, _mm512_set1_ps(0.5f));
    t = _mm512_max_ps(t, _mm512_setzero_ps());
    t = _mm512_min_ps(t, top);
    return _mm512_cvttps_epi32(t);
}

// Sixteen rounded samples, into to.
void storeSixteen(std::uint8_t* to, __m512i integers) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm512_cvtepi32_epi8(integers));
}
void storeSixteen(std::uint16_t* to, __m512i integers) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm512_cvtepi32_epi16(integers));
}

template <class Sample>
void storeRows(const float* block, int stride, int width, int height, int peak, Sample* destination) {
    const __m512 top = _mm512_set1_ps(static_cast<float>(peak));
    storeBlocks<LANES>(block, stride, width, height, destination, [&](const float* in, Sample* out) {
        storeSixteen(out, roundAndClamp(_mm512_loadu_ps(in), top));
    });
}

template <class Sample>
void addRowDivideAndStore(const float* total, const float* row, int width, int count, int peak, Sample* out) {
    const __m512 top = _mm512_set1_ps(static_cast<float>(peak));
    addRowDivideAndStoreWith<Avx512Lanes>(total, row, width, count, out,
                                          [&](Sample* to, const __m512* q) __attribute__((always_inline)) {
                                              storeSixteen(to, roundAndClamp(q[0], top));
                                          });
}

// Pairs of even and odd samples rounded and clamped, as thirty-two 16-bit words
// in order: each odd sample in the high half of its even one's 32-bit lane.
__m512i roundClampAndInterleave(__m512 even, __m512 odd, __m512 top) {
    return _mm512_or_si512(roundAndClamp(even, top), _mm512_slli_epi32(roundAndClamp(odd, top), 16));
}

// Thirty-two rounded samples as 16-bit words, into to, or with stream past
// the cache into to aligned to them.
void storeWords(std::uint8_t* to, __m512i words, bool stream) {
    const __m256i bytes = _mm512_cvtepi16_epi8(words);
    if (stream) {
        _mm256_stream_si256(reinterpret_cast<__m256i*>(to), bytes);
    } else {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), bytes);
    }
}
void storeWords(std::uint16_t* to, __m512i words, bool stream) {
    if (stream) {
        _mm512_stream_si512(reinterpret_cast<__m512i*>(to), words);
    } else {
        _mm512_storeu_si512(to, words);
    }
}

template <class Sample>
void synthesizeLevelInto(float* plane, int stride, int width, int height, const TransformBuffers& buffers,
                         const FilterBank& bank, int peak, Sample* destination, int destinationStride,
                         bool streaming) {
    const __m512 top = _mm512_set1_ps(static_cast<float>(peak));
    synthesizeLevelStoringWith<Avx512Lanes, Avx2Lanes, Sse2Lanes, ScalarLanes>(
        AVX512_SAMPLE_KERNELS, plane, stride, width, height, buffers, bank, peak, destination, destinationStride,
        streaming, [top](Sample* out, __m512 even, __m512 odd, int count, bool stream) __attribute__((always_inline)) {
            const __m512i words = roundClampAndInterleave(even, odd, top);
            storeFirstSamples<2 * LANES>(out, count, [&](Sample* to) { storeWords(to, words, stream); });
        });
}

// v = min(max(v, low), high): max and min return their second operand for NaN,
// as the portable comparisons give low for it.
void clamp(float* plane, int stride, int width, int height, float low, float high) {
    const __m512 lowest = _mm512_set1_ps(low);
    const __m512 highest = _mm512_set1_ps(high);
    clampBlocks<LANES>(plane, stride, width, height, [&](const float* in, float* out) {
        _mm512_storeu_ps(out, _mm512_min_ps(_mm512_max_ps(_mm512_loadu_ps(in), lowest), highest));
    });
}

void synthesizeLevelClamping(float* plane, int stride, int width, int height, const TransformBuffers& buffers,
                             const FilterBank& bank, float low, float high, float* destination,
                             int destinationStride) {
    synthesizeLevelClampingWith<Avx512Lanes, Avx2Lanes, Sse2Lanes, ScalarLanes>(
        plane, stride, width, height, buffers, bank, low, high, destination, destinationStride);
}

}  // namespace

constinit const SampleKernels AVX512_SAMPLE_KERNELS = {load8,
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
                                                       addRowDivideAndClampWith<Avx512Lanes>};

}  // namespace hushlet
