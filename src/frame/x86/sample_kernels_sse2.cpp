// Compiled with -msse2 only.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "lane_passes.h"
#include "lane_row_sums.h"
#include "lane_samples.h"
#include "scalar_lanes.h"
#include "x86/sse2_lanes.h"
#include "x86/x86_sample_kernels.h"

namespace hushlet {
namespace {

// The loop over the plane is loadBlocks' work; the lambda converts one group of eight samples per
// call, reading exactly eight bytes and writing eight floats. SSE2 has no widening conversion, so
// interleaving with zero does it in two steps, byte to word and word to 32-bit integer.
void load8(const std::uint8_t* source, int stride, int width, int height, float* block) {
    loadBlocks(source, stride, width, height, block, [](const std::uint8_t* in, float* out) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i words = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in)), zero);
        _mm_storeu_ps(out, _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero)));
        // The high four words fill the second half of the group; swapping unpacklo and unpackhi
        // would exchange samples 0-3 with 4-7.
        _mm_storeu_ps(out + 4, _mm_cvtepi32_ps(_mm_unpackhi_epi16(words, zero)));
    });
}

void load16(const std::uint16_t* source, int stride, int width, int height, float* block) {
    loadBlocks(source, stride, width, height, block, [](const std::uint16_t* in, float* out) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        // Zero extension keeps samples from 32768 up positive: 40000 stays 40000, where sign
        // extension would give -25536. A float holds each 16-bit value exactly, so loading loses
        // nothing.
        _mm_storeu_ps(out, _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero)));
        _mm_storeu_ps(out + 4, _mm_cvtepi32_ps(_mm_unpackhi_epi16(words, zero)));
    });
}

// Eight samples widened to 16-bit words, so each 32-bit lane holds a pair: the
// even sample in its low half, the odd one in its high half.
void splitPairs(__m128i pairs, __m128& even, __m128& odd) {
    even = _mm_cvtepi32_ps(_mm_and_si128(pairs, _mm_set1_epi32(0xFFFF)));
    // The shift has to be logical. For the pair 5, 40000 the lane is 40000 * 65536 + 5; the mask
    // above yields 5 and this yields 40000, while an arithmetic shift would yield -25536.
    odd = _mm_cvtepi32_ps(_mm_srli_epi32(pairs, 16));
}

// Eight samples from p as 16-bit words in order.
__m128i widenToWords(const std::uint8_t* p) {
    // Loads eight bytes, not sixteen, so nothing past the eighth sample is read.
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}
__m128i widenToWords(const std::uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// One body serves both sample types because the overload of widenToWords is picked by the type of
// p; after it both are words and splitPairs needs no variant.
template <class Sample>
void analyzeRowOf(const Sample* in, float* out, int n, int shift, const TransformBuffers& buffers,
                  const FilterBank& bank) {
    analyzeSampleRowWith<Sse2Lanes, ScalarLanes>(SSE2_SAMPLE_KERNELS, in, out, n, shift, buffers, bank,
                                                 [](const Sample* p, __m128& even, __m128& odd)
                                                     __attribute__((always_inline)) {
                                                         splitPairs(widenToWords(p), even, odd);
                                                     });
}

void analyzeFloatRow(const float* in, float* out, int n, int shift, const TransformBuffers& buffers,
                     const FilterBank& bank) {
    // Float samples need no widening, so no splitting lambda is passed here.
    analyzeFloatRowWith<Sse2Lanes, ScalarLanes>(SSE2_SAMPLE_KERNELS, in, out, n, shift, buffers, bank);
}

// Rounds half up by adding 0.5 and truncating, after clamping to 0 .. top as
// floats (max and min return their second operand for NaN, as the portable
// comparisons do), so the narrowing that follows never saturates.
__m128i roundAndClamp(__m128 v, __m128 top) {
    // With top 255: 2.5 becomes 3.0 and gives 3, -0.3 becomes 0.2 and gives 0, 254.7 becomes 255.2
    // and is cut to 255.
    __m128 t = _mm_add_ps(v, _mm_set1_ps(0.5f));
    // t must stay the first operand: a NaN then turns into 0 here, whereas with the operands
    // swapped it would pass on to the conversion.
    t = _mm_max_ps(t, _mm_setzero_ps());
    t = _mm_min_ps(t, top);
    // Truncation equals rounding down because t is no longer negative. The rounding conversion
    // _mm_cvtps_epi32 would round a second time, turning 2.4 + 0.5 = 2.9 into 3.
    return _mm_cvttps_epi32(t);
}

// Eight rounded and clamped samples, a's four then b's, as bytes in the low half
// or as words.
__m128i narrowTo8(__m128i a, __m128i b) {
    // The signed pack is harmless here, since byte samples lie far below its limit of 32767. The
    // second pack repeats the eight bytes in the upper half, which callers ignore.
    const __m128i words = _mm_packs_epi32(a, b);
    return _mm_packus_epi16(words, words);
}

// Packed directly, 40000 would saturate to 32767. With the bias it becomes 7232, fits a signed
// word, and gets its 32768 back afterwards.
__m128i narrowTo16(__m128i a, __m128i b) {
    // SSE2 packs only signed: shift 0 .. 65535 into the signed range and back.
    const __m128i half = _mm_set1_epi32(32768);
    const __m128i halfWords = _mm_set1_epi16(static_cast<short>(-32768));
    // The last addition relies on 16-bit wraparound: 65535 goes to 32767, and adding -32768 gives
    // the bit pattern 0xFFFF, which is 65535 unsigned. A saturating add would break this.
    return _mm_add_epi16(_mm_packs_epi32(_mm_sub_epi32(a, half), _mm_sub_epi32(b, half)), halfWords);
}

// Eight rounded samples, a's four then b's, into to.
void storeNarrowed(std::uint8_t* to, __m128i a, __m128i b) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), narrowTo8(a, b));
}
void storeNarrowed(std::uint16_t* to, __m128i a, __m128i b) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), narrowTo16(a, b));
}

// The same past the cache, into to aligned to the eight samples.
void streamNarrowed(std::uint8_t* to, __m128i a, __m128i b) {
    // Eight byte samples fill only half a register, so they go through a 64-bit integer register;
    // this intrinsic exists only on 64-bit x86.
    _mm_stream_si64(reinterpret_cast<long long*>(to), _mm_cvtsi128_si64(narrowTo8(a, b)));
}
void streamNarrowed(std::uint16_t* to, __m128i a, __m128i b) {
    // Faults if to is not aligned to 16 bytes, unlike the unaligned store in storeNarrowed.
    _mm_stream_si128(reinterpret_cast<__m128i*>(to), narrowTo16(a, b));
}

void store8(const float* block, int stride, int width, int height, int peak, std::uint8_t* destination) {
    const __m128 top = _mm_set1_ps(static_cast<float>(peak));
    storeBlocks(block, stride, width, height, destination, [&](const float* in, std::uint8_t* out) {
        // A group is eight samples but a register holds four floats, so two registers are rounded
        // and then packed together; the type of out selects the byte or word overload.
        storeNarrowed(out, roundAndClamp(_mm_loadu_ps(in), top), roundAndClamp(_mm_loadu_ps(in + 4), top));
    });
}

void store16(const float* block, int stride, int width, int height, int peak, std::uint16_t* destination) {
    const __m128 top = _mm_set1_ps(static_cast<float>(peak));
    storeBlocks(block, stride, width, height, destination, [&](const float* in, std::uint16_t* out) {
        storeNarrowed(out, roundAndClamp(_mm_loadu_ps(in), top), roundAndClamp(_mm_loadu_ps(in + 4), top));
    });
}

template <class Sample>
void addRowDivideAndStore(const float* total, const float* row, int width, int count, int peak, Sample* out) {
    const __m128 top = _mm_set1_ps(static_cast<float>(peak));
    addRowDivideAndStoreWith<Sse2Lanes>(total, row, width, count, out,
                                        [&](Sample* to, const __m128* q) __attribute__((always_inline)) {
                                            // q[0] carries the first four values and q[1] the next
                                            // four, still unrounded, so rounding happens once, on
                                            // the final value.
                                            storeNarrowed(to, roundAndClamp(q[0], top), roundAndClamp(q[1], top));
                                        });
}

template <class Sample>
void synthesizeLevelInto(float* plane, int stride, int width, int height, const TransformBuffers& buffers,
                         const FilterBank& bank, int peak, Sample* destination, int destinationStride,
                         bool streaming) {
    const __m128 top = _mm_set1_ps(static_cast<float>(peak));
    synthesizeLevelStoringWith<Sse2Lanes, ScalarLanes>(
        SSE2_SAMPLE_KERNELS, plane, stride, width, height, buffers, bank, peak, destination, destinationStride,
        streaming, [top](Sample* out, __m128 even, __m128 odd, int count, bool stream) __attribute__((always_inline)) {
            // Rounding comes before interleaving, while even and odd samples still sit in separate
            // registers.
            const __m128i e = roundAndClamp(even, top);
            const __m128i o = roundAndClamp(odd, top);
            // This path ignores count and writes all eight samples, so stream may be set only for
            // a full group at an aligned out.
            if (stream) {
                streamNarrowed(out, _mm_unpacklo_epi32(e, o), _mm_unpackhi_epi32(e, o));
                return;
            }
            // Interleaving e0..e3 with o0..o3 gives e0 o0 e1 o1, then e2 o2 e3 o3. The lambda
            // writes eight samples wherever to points; count is left to storeFirstSamples.
            storeFirstSamples<8>(out, count, [&](Sample* to) {
                storeNarrowed(to, _mm_unpacklo_epi32(e, o), _mm_unpackhi_epi32(e, o));
            });
        });
}

// v = min(max(v, low), high): max and min return their second operand for NaN,
// as the portable comparisons give low for it.
void clamp(float* plane, int stride, int width, int height, float low, float high) {
    const __m128 lowest = _mm_set1_ps(low);
    const __m128 highest = _mm_set1_ps(high);
    clampBlocks(plane, stride, width, height, [&](const float* in, float* out) {
        // The value goes first in max so that NaN becomes low. With limits 0 and 1, 1.7 gives 1
        // and -0.2 gives 0; nothing is rounded.
        _mm_storeu_ps(out, _mm_min_ps(_mm_max_ps(_mm_loadu_ps(in), lowest), highest));
        _mm_storeu_ps(out + 4, _mm_min_ps(_mm_max_ps(_mm_loadu_ps(in + 4), lowest), highest));
    });
}

void synthesizeLevelClamping(float* plane, int stride, int width, int height, const TransformBuffers& buffers,
                             const FilterBank& bank, float low, float high, float* destination,
                             int destinationStride) {
    synthesizeLevelClampingWith<Sse2Lanes, ScalarLanes>(
        plane, stride, width, height, buffers, bank, low, high, destination, destinationStride);
}

}  // namespace

// Entries bind to the members of SampleKernels by position, so their order must follow the struct.
// The kernels have internal linkage and are reached from outside through these pointers; constinit
// guarantees the table is filled before any dynamic initialization runs.
constinit const SampleKernels SSE2_SAMPLE_KERNELS = {load8,
                                                     load16,
                                                     store8,
                                                     store16,
                                                     analyzeRowOf<std::uint8_t>,
                                                     analyzeRowOf<std::uint16_t>,
                                                     analyzeFloatRow,
                                                     synthesizeLevelInto<std::uint8_t>,
                                                     synthesizeLevelInto<std::uint16_t>,
                                                     clamp,
                                                     synthesizeLevelClamping,
                                                     addRowDivideAndStore<std::uint8_t>,
                                                     addRowDivideAndStore<std::uint16_t>,
                                                     addRowDivideAndClampWith<Sse2Lanes>};

}  // namespace hushlet
