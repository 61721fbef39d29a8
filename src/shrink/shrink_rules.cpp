#include "shrink_rules.h"

#include <cmath>
#include <cstddef>

#include "level_sizes.h"

namespace hushlet {
namespace {

// Visits columns 0 .. width - 1 of every row, except that rows above sparedHeight
// start at column sparedWidth.
template <typename Rule>
void shrinkPlane(float* plane, int stride, int width, int height, int sparedWidth, int sparedHeight, Rule rule) {
    for (int y = 0; y < height; ++y) {
        float* row = plane + static_cast<std::ptrdiff_t>(y) * stride;
        const int begin = y < sparedHeight ? sparedWidth : 0;
        for (int x = begin; x < width; ++x) {
            row[x] = rule(row[x]);
        }
    }
}

float signOf(float v) { return v < 0.0f ? -1.0f : (v > 0.0f ? 1.0f : 0.0f); }

}  // namespace

// Each rule forms its constants once per plane, in single precision and in exactly
// the order written: another order moves results by an ulp.

void shrinkHard(float* plane, int stride, int width, int height, float threshold, float percent) {
    const float factor = 1.0f - percent * ONE_HUNDREDTH;
    shrinkPlane(plane, stride, width, height, 0, 0,
                [=](float v) { return std::fabs(v) <= threshold ? v * factor : v; });
}

void shrinkSoft(float* plane, int stride, int width, int height, int nsteps, float threshold, float percent) {
    const float factor = 1.0f - percent * ONE_HUNDREDTH;
    const float softShift = (ONE_HUNDREDTH * threshold) * percent;
    shrinkPlane(
        plane, stride, width, height, approximationLength(width, nsteps), approximationLength(height, nsteps),
        [=](float v) { return std::fabs(v) <= threshold ? v * factor : (std::fabs(v) - softShift) * signOf(v); });
}

void shrinkGarrote(float* plane, int stride, int width, int height, float threshold, float percent) {
    const float p = percent * ONE_HUNDREDTH;
    const float factor = 1.0f - p;
    const float garroteK = (threshold * threshold) * p;
    shrinkPlane(plane, stride, width, height, 0, 0, [=](float v) {
        if (std::fabs(v) <= threshold) {
            return v * factor;
        }
        const float m = std::fabs(v) * std::fabs(v);
        return v * ((m - garroteK) / m);
    });
}

}  // namespace hushlet
