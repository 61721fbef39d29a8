// Eight float lanes in AVX registers, and four for what is left over. Include only
// from files compiled for AVX2; internal linkage keeps each file's copy to itself.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "x86/sse2_lanes.h"

namespace hushlet {
namespace {

struct Avx2Lanes {
    using Reg = __m256;
    static constexpr int COUNT = 8;

    static Reg load(const float* p) { return _mm256_loadu_ps(p); }
    static void store(float* p, Reg v) { _mm256_storeu_ps(p, v); }
    // The lanes truncated to whole numbers.
    static void storeTruncated(std::int32_t* p, Reg v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_cvttps_epi32(v));
    }
    // To p, aligned to a whole register, past the cache; fenceStreams orders
    // such stores before the ones that follow.
    static void stream(float* p, Reg v) { _mm256_stream_ps(p, v); }
    static void fenceStreams() { _mm_sfence(); }
    static Reg broadcast(float v) { return _mm256_set1_ps(v); }
    static Reg zero() { return _mm256_setzero_ps(); }
    static Reg add(Reg a, Reg b) { return _mm256_add_ps(a, b); }
    static Reg sub(Reg a, Reg b) { return _mm256_sub_ps(a, b); }
    static Reg mul(Reg a, Reg b) { return _mm256_mul_ps(a, b); }
    static Reg div(Reg a, Reg b) { return _mm256_div_ps(a, b); }
    static Reg abs(Reg v) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), v); }
    // a > b ? a : b and a < b ? a : b, so b for NaN.
    static Reg max(Reg a, Reg b) { return _mm256_max_ps(a, b); }
    static Reg min(Reg a, Reg b) { return _mm256_min_ps(a, b); }

    // Masks: all ones where the ordered comparison holds, so NaN gives false.
    static Reg lessEqual(Reg a, Reg b) { return _mm256_cmp_ps(a, b, _CMP_LE_OQ); }
    static Reg less(Reg a, Reg b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
    static Reg greater(Reg a, Reg b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
    static Reg select(Reg mask, Reg ifTrue, Reg ifFalse) { return _mm256_blendv_ps(ifFalse, ifTrue, mask); }
    static bool allTrue(Reg mask) { return _mm256_movemask_ps(mask) == 0xFF; }

    // p[0], p[2], ... into even and p[1], p[3], ... into odd, from 2 * COUNT floats.
    static void deinterleave(const float* p, Reg& even, Reg& odd) {
        unzip(_mm256_loadu_ps(p), _mm256_loadu_ps(p + 8), even, odd);
    }
    // The same of the 2 * COUNT lanes of a and b.
    static void unzip(Reg a, Reg b, Reg& even, Reg& odd) {
        // Within each 128-bit half, then the halves' 64-bit quarters back in order.
        const Reg e = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        const Reg o = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        even = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(e), _MM_SHUFFLE(3, 1, 2, 0)));
        odd = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(o), _MM_SHUFFLE(3, 1, 2, 0)));
    }
    // The inverse: even[0], odd[0], even[1], ... as the 2 * COUNT lanes of first and second.
    static void zip(Reg even, Reg odd, Reg& first, Reg& second) {
        const Reg low = _mm256_unpacklo_ps(even, odd);
        const Reg high = _mm256_unpackhi_ps(even, odd);
        first = _mm256_permute2f128_ps(low, high, 0x20);
        second = _mm256_permute2f128_ps(low, high, 0x31);
    }
};

// The four-lane type for the columns left over at the right of a column pass and for
// short rows: the SSE2 one, which an AVX2 file compiles to the same arithmetic.
using Avx2HalfLanes = Sse2Lanes;

}  // namespace
}  // namespace hushlet
