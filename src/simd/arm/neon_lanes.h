// Four float lanes in NEON registers, the AArch64 baseline. Include only from the
// arm/ kernel files; internal linkage keeps each file's copy to itself.
//
// Each operation is the one the portable code does: a multiply and an add stay
// two instructions (-ffp-contract=off keeps the compiler from fusing them), and
// max and min are built from comparisons, since NEON's own return NaN where the
// portable comparisons return the second operand.
#pragma once

#include <arm_neon.h>

#include <cstdint>

namespace hushlet {
namespace {

struct NeonLanes {
    using Reg = float32x4_t;
    using Mask = uint32x4_t;
    static constexpr int COUNT = 4;

    static Reg load(const float* p) { return vld1q_f32(p); }
    static void store(float* p, Reg v) { vst1q_f32(p, v); }
    // The lanes truncated to whole numbers.
    static void storeTruncated(std::int32_t* p, Reg v) { vst1q_s32(p, vcvtq_s32_f32(v)); }
    // Stores past the cache: plain stores here.
    static void stream(float* p, Reg v) { vst1q_f32(p, v); }
    static void fenceStreams() {}
    static Reg broadcast(float v) { return vdupq_n_f32(v); }
    static Reg zero() { return vdupq_n_f32(0.0f); }
    static Reg add(Reg a, Reg b) { return vaddq_f32(a, b); }
    static Reg sub(Reg a, Reg b) { return vsubq_f32(a, b); }
    static Reg mul(Reg a, Reg b) { return vmulq_f32(a, b); }
    static Reg div(Reg a, Reg b) { return vdivq_f32(a, b); }
    static Reg abs(Reg v) { return vabsq_f32(v); }
    // a > b ? a : b and a < b ? a : b, so b for NaN.
    static Reg max(Reg a, Reg b) { return vbslq_f32(vcgtq_f32(a, b), a, b); }
    static Reg min(Reg a, Reg b) { return vbslq_f32(vcltq_f32(a, b), a, b); }

    // Masks: all ones where the ordered comparison holds, so NaN gives false.
    static Mask lessEqual(Reg a, Reg b) { return vcleq_f32(a, b); }
    static Mask less(Reg a, Reg b) { return vcltq_f32(a, b); }
    static Mask greater(Reg a, Reg b) { return vcgtq_f32(a, b); }
    static Reg select(Mask mask, Reg ifTrue, Reg ifFalse) { return vbslq_f32(mask, ifTrue, ifFalse); }
    static bool allTrue(Mask mask) { return vminvq_u32(mask) != 0; }

    // p[0], p[2], ... into even and p[1], p[3], ... into odd, from 2 * COUNT floats.
    static void deinterleave(const float* p, Reg& even, Reg& odd) {
        const float32x4x2_t pair = vld2q_f32(p);
        even = pair.val[0];
        odd = pair.val[1];
    }
    // The same of the 2 * COUNT lanes of a and b.
    static void unzip(Reg a, Reg b, Reg& even, Reg& odd) {
        even = vuzp1q_f32(a, b);
        odd = vuzp2q_f32(a, b);
    }
    // The inverse: even[0], odd[0], even[1], ... as the 2 * COUNT lanes of first and second.
    static void zip(Reg even, Reg odd, Reg& first, Reg& second) {
        first = vzip1q_f32(even, odd);
        second = vzip2q_f32(even, odd);
    }
};

}  // namespace
}  // namespace hushlet
