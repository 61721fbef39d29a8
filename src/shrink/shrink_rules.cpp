/*
 * Shrinks coefficients in place, row by row, with one of three rules. The public rules all go
 * through shrinkOutside, which derives the constants once, picks the rule by method and hands it
 * to shrinkPlane as a lambda, so the choice is made once per plane and not per coefficient. Hard
 * and garrote pass an empty spared block; soft passes the coarsest approximation.
 */
#include "shrink_rules.h"

#include <cmath>
#include <cstddef>

#include "level_sizes.h"

namespace hushlet {
namespace {

// Visits columns 0 .. width - 1 of every row, except that rows above spared.height
// start at column spared.width.
template <typename Rule>
void shrinkPlane(float* plane, int stride, int width, int height, SparedBlock spared, Rule rule) {
    for (int y = 0; y < height; ++y) {
        float* row = plane + static_cast<std::ptrdiff_t>(y) * stride;
        // With a spared block 3 wide and 2 high, rows 0 and 1 start at column 3 and later rows at
        // 0. A block of {0, 0} spares nothing.
        const int begin = y < spared.height ? spared.width : 0;
        for (int x = begin; x < width; ++x) {
            row[x] = rule(row[x]);
        }
    }
}

float signOf(float v) { return v < 0.0f ? -1.0f : (v > 0.0f ? 1.0f : 0.0f); }

}  // namespace

// The constants are formed in single precision and in exactly the order written:
// another order moves results by an ulp.
ShrinkConstants shrinkConstants(float threshold, float percent) {
    // Threshold 4 at 50 percent gives p = 0.5, factor 0.5, softShift 2 and garroteK 8, up to
    // rounding.
    const float p = percent * ONE_HUNDREDTH;
    return {1.0f - p, (ONE_HUNDREDTH * threshold) * percent, (threshold * threshold) * p};
}

SparedBlock softSparedBlock(int width, int height, int nsteps) {
    return {approximationLength(width, nsteps), approximationLength(height, nsteps)};
}

void shrinkOutside(int method, float* plane, int stride, int width, int height, SparedBlock spared, float threshold,
                   float percent) {
    const ShrinkConstants constants = shrinkConstants(threshold, percent);
    const float factor = constants.factor;
    switch (method) {
        case 0:
            shrinkPlane(plane, stride, width, height, spared,
                        [=](float v) { return std::fabs(v) <= threshold ? v * factor : v; });
            break;
        case 1: {
            const float softShift = constants.softShift;
            shrinkPlane(plane, stride, width, height, spared, [=](float v) {
                // With threshold 4 and shift 2, -6 becomes (6 - 2) * -1 = -4. NaN gets sign 0 but
                // stays NaN through the product.
                return std::fabs(v) <= threshold ? v * factor : (std::fabs(v) - softShift) * signOf(v);
            });
            break;
        }
        default: {
            const float garroteK = constants.garroteK;
            shrinkPlane(plane, stride, width, height, spared, [=](float v) {
                if (std::fabs(v) <= threshold) {
                    return v * factor;
                }
                // With threshold 4 and garroteK 8, -6 gives m = 36 and -6 * 28 / 36, about -4.67;
                // the larger the magnitude, the smaller the relative loss.
                const float m = std::fabs(v) * std::fabs(v);
                return v * ((m - garroteK) / m);
            });
            break;
        }
    }
}

void shrinkHard(float* plane, int stride, int width, int height, float threshold, float percent) {
    shrinkOutside(0, plane, stride, width, height, {0, 0}, threshold, percent);
}

void shrinkSoft(float* plane, int stride, int width, int height, int nsteps, float threshold, float percent) {
    shrinkOutside(1, plane, stride, width, height, softSparedBlock(width, height, nsteps), threshold, percent);
}

void shrinkGarrote(float* plane, int stride, int width, int height, float threshold, float percent) {
    shrinkOutside(2, plane, stride, width, height, {0, 0}, threshold, percent);
}

}  // namespace hushlet
