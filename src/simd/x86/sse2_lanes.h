// Four float lanes in SSE2 registers. Include only from files compiled for SSE2;
// internal linkage keeps each file's copy to itself.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace hushlet {
namespace {

struct Sse2Lanes {
    using Reg = __m128;
    static constexpr int COUNT = 4;

    static Reg load(const float* p) { return _mm_loadu_ps(p); }
    static void store(float* p, Reg v) { _mm_storeu_ps(p, v); }
    // The lanes truncated to whole numbers.
    static void storeTruncated(std::int32_t* p, Reg v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_cvttps_epi32(v));
    }
    // To p, aligned to a whole register, past the cache; fenceStreams orders
    // such stores before the ones that follow.
    static void stream(float* p, Reg v) { _mm_stream_ps(p, v); }
    static void fenceStreams() { _mm_sfence(); }
    static Reg broadcast(float v) { return _mm_set1_ps(v); }
    static Reg zero() { return _mm_setzero_ps(); }
    static Reg add(Reg a, Reg b) { return _mm_add_ps(a, b); }
    static Reg sub(Reg a, Reg b) { return _mm_sub_ps(a, b); }
    static Reg mul(Reg a, Reg b) { return _mm_mul_ps(a, b); }
    static Reg div(Reg a, Reg b) { return _mm_div_ps(a, b); }
    static Reg abs(Reg v) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), v); }
    // a > b ? a : b and a < b ? a : b, so b for NaN.
    static Reg max(Reg a, Reg b) { return _mm_max_ps(a, b); }
    static Reg min(Reg a, Reg b) { return _mm_min_ps(a, b); }

    // Masks: all ones where the ordered comparison holds, so NaN gives false.
    static Reg lessEqual(Reg a, Reg b) { return _mm_cmple_ps(a, b); }
    static Reg less(Reg a, Reg b) { return _mm_cmplt_ps(a, b); }
    static Reg greater(Reg a, Reg b) { return _mm_cmpgt_ps(a, b); }
    static Reg select(Reg mask, Reg ifTrue, Reg ifFalse) {
        return _mm_or_ps(_mm_and_ps(mask, ifTrue), _mm_andnot_ps(mask, ifFalse));
    }
    static bool allTrue(Reg mask) { return _mm_movemask_ps(mask) == 0xF; }

    // p[0], p[2], ... into even and p[1], p[3], ... into odd, from 2 * COUNT floats.
    static void deinterleave(const float* p, Reg& even, Reg& odd) {
        unzip(_mm_loadu_ps(p), _mm_loadu_ps(p + 4), even, odd);
    }
    // The same of the 2 * COUNT lanes of a and b.
    static void unzip(Reg a, Reg b, Reg& even, Reg& odd) {
        even = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        odd = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    }
    // The inverse: even[0], odd[0], even[1], ... as the 2 * COUNT lanes of first and second.
    static void zip(Reg even, Reg odd, Reg& first, Reg& second) {
        first = _mm_unpacklo_ps(even, odd);
        second = _mm_unpackhi_ps(even, odd);
    }
};

}  // namespace
}  // namespace hushlet
