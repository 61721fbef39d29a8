// Sixteen float lanes in AVX-512 registers; the AVX2 and SSE2 lanes take what is
// left over. Include only from files compiled for AVX-512 (F and BW); internal
// linkage keeps each file's copy to itself.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "x86/avx2_lanes.h"
#include "x86/sse2_lanes.h"

namespace hushlet {
namespace {

struct Avx512Lanes {
    using Reg = __m512;
    // Comparisons give a bit per lane in a mask register, which select and
    // allTrue take as it is; the templates only pass masks on.
    using Mask = __mmask16;
    static constexpr int COUNT = 16;

    static Reg load(const float* p) { return _mm512_loadu_ps(p); }
    static void store(float* p, Reg v) { _mm512_storeu_ps(p, v); }
    // The lanes truncated to whole numbers.
    static void storeTruncated(std::int32_t* p, Reg v) { _mm512_storeu_si512(p, _mm512_cvttps_epi32(v)); }
    // To p, aligned to a whole register, past the cache; fenceStreams orders
    // such stores before the ones that follow.
    static void stream(float* p, Reg v) { _mm512_stream_ps(p, v); }
    static void fenceStreams() { _mm_sfence(); }
    static Reg broadcast(float v) { return _mm512_set1_ps(v); }
    static Reg zero() { return _mm512_setzero_ps(); }
    static Reg add(Reg a, Reg b) { return _mm512_add_ps(a, b); }
    static Reg sub(Reg a, Reg b) { return _mm512_sub_ps(a, b); }
    static Reg mul(Reg a, Reg b) { return _mm512_mul_ps(a, b); }
    static Reg div(Reg a, Reg b) { return _mm512_div_ps(a, b); }
    // Clears the sign bit with an integer and: the float and needs AVX-512 DQ.
    static Reg abs(Reg v) { return _mm512_abs_ps(v); }
    // a > b ? a : b and a < b ? a : b, so b for NaN.
    static Reg max(Reg a, Reg b) { return _mm512_max_ps(a, b); }
    static Reg min(Reg a, Reg b) { return _mm512_min_ps(a, b); }

    // Set where the ordered comparison holds, so NaN gives false.
    static Mask lessEqual(Reg a, Reg b) { return _mm512_cmp_ps_mask(a, b, _CMP_LE_OQ); }
    static Mask less(Reg a, Reg b) { return _mm512_cmp_ps_mask(a, b, _CMP_LT_OQ); }
    static Mask greater(Reg a, Reg b) { return _mm512_cmp_ps_mask(a, b, _CMP_GT_OQ); }
    static Reg select(Mask mask, Reg ifTrue, Reg ifFalse) { return _mm512_mask_blend_ps(mask, ifFalse, ifTrue); }
    static bool allTrue(Mask mask) { return mask == 0xFFFF; }

    // p[0], p[2], ... into even and p[1], p[3], ... into odd, from 2 * COUNT floats.
    static void deinterleave(const float* p, Reg& even, Reg& odd) {
        unzip(_mm512_loadu_ps(p), _mm512_loadu_ps(p + 16), even, odd);
    }
    // The same of the 2 * COUNT lanes of a and b.
    static void unzip(Reg a, Reg b, Reg& even, Reg& odd) {
        // Indices 16 .. 31 pick from b.
        even = _mm512_permutex2var_ps(
            a, _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30), b);
        odd = _mm512_permutex2var_ps(
            a, _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31), b);
    }
    // The inverse: even[0], odd[0], even[1], ... as the 2 * COUNT lanes of first and second.
    static void zip(Reg even, Reg odd, Reg& first, Reg& second) {
        first = _mm512_permutex2var_ps(even, _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23),
                                       odd);
        second = _mm512_permutex2var_ps(
            even, _mm512_setr_epi32(8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31), odd);
    }
};

}  // namespace
}  // namespace hushlet
