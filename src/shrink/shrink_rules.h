// The three shrinkage rules, applied in place to a decomposed plane. A coefficient
// whose magnitude is at most threshold (threshold > 0) is scaled by
// 1 - percent * 0.01 (percent 0 to 100); the rules differ above the threshold.
// NaN fails the test; only columns 0 .. width - 1 of each row are touched.
#pragma once

#include <bit>

namespace hushlet {

// The single-precision 0.01 of the constants below, fixed by its bit pattern.
inline constexpr float ONE_HUNDREDTH = std::bit_cast<float>(0x3C23D70Au);

// Larger coefficients stay as they are.
void shrinkHard(float* plane, int stride, int width, int height, float threshold, float percent);
// Larger magnitudes lose (0.01 * threshold) * percent. Spares the coarsest
// approximation block of the nsteps-level pyramid.
void shrinkSoft(float* plane, int stride, int width, int height, int nsteps, float threshold, float percent);
// A larger v becomes v * ((v^2 - threshold^2 * p) / v^2), with p = percent * 0.01.
void shrinkGarrote(float* plane, int stride, int width, int height, float threshold, float percent);

// What every version of the rules derives once per plane.
struct ShrinkConstants {
    float factor;     // 1 - p, for coefficients within the threshold
    float softShift;  // (0.01 * threshold) * percent
    float garroteK;   // (threshold * threshold) * p
};
ShrinkConstants shrinkConstants(float threshold, float percent);

// The top-left block that shrinkSoft leaves as it is: the coarsest approximation band.
struct SparedBlock {
    int width;
    int height;
};
SparedBlock softSparedBlock(int width, int height, int nsteps);

// The rule of method (0 hard, 1 soft, else garrote) on every coefficient but the
// spared top-left block.
void shrinkOutside(int method, float* plane, int stride, int width, int height, SparedBlock spared, float threshold,
                   float percent);

}  // namespace hushlet
