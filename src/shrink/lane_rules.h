// The shrinkage rules over SIMD lanes: each lane computes both sides of its rule
// with the portable formula and keeps the one the threshold test picks, so every
// result, garrote's division included, equals the portable one bit for bit.
//
// Only the instruction-set files include this header, each with its own lane
// type; everything here has internal linkage, so that no code compiled for one
// instruction set is linked into another.
#pragma once

#include <cstddef>
#include <cstring>

#include "shrink_kernels.h"
#include "shrink_rules.h"

namespace hushlet {
namespace {

// Columns 0 .. width - 1 of every row, except that rows above spared.height start
// at column spared.width; the last few columns of a row go through a zeroed vector.
template <class V, class Rule>
void shrinkLanes(float* plane, int stride, int width, int height, SparedBlock spared, const Rule& rule) {
    for (int y = 0; y < height; ++y) {
        float* row = plane + static_cast<std::ptrdiff_t>(y) * stride;
        int x = y < spared.height ? spared.width : 0;
        for (; x + V::COUNT <= width; x += V::COUNT) {
            V::store(row + x, rule(V::load(row + x)));
        }
        if (x < width) {
            const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(width - x);
            float lanes[V::COUNT] = {};
            std::memcpy(lanes, row + x, bytes);
            V::store(lanes, rule(V::load(lanes)));
            std::memcpy(row + x, lanes, bytes);
        }
    }
}

template <class V>
void shrinkHardWith(float* plane, int stride, int width, int height, float threshold, float percent) {
    const typename V::Reg limit = V::broadcast(threshold);
    const typename V::Reg factor = V::broadcast(shrinkConstants(threshold, percent).factor);
    shrinkLanes<V>(plane, stride, width, height, {0, 0}, [&](typename V::Reg v) {
        return V::select(V::lessEqual(V::abs(v), limit), V::mul(v, factor), v);
    });
}

template <class V>
void shrinkSoftWith(float* plane, int stride, int width, int height, int nsteps, float threshold, float percent) {
    const ShrinkConstants constants = shrinkConstants(threshold, percent);
    const typename V::Reg limit = V::broadcast(threshold);
    const typename V::Reg factor = V::broadcast(constants.factor);
    const typename V::Reg shift = V::broadcast(constants.softShift);
    const typename V::Reg zero = V::zero();
    const typename V::Reg one = V::broadcast(1.0f);
    const typename V::Reg minusOne = V::broadcast(-1.0f);
    shrinkLanes<V>(plane, stride, width, height, softSparedBlock(width, height, nsteps), [&](typename V::Reg v) {
        const typename V::Reg magnitude = V::abs(v);
        // -1 below zero, +1 above, 0 for zero and NaN.
        const typename V::Reg sign = V::select(V::less(v, zero), minusOne, V::select(V::greater(v, zero), one, zero));
        const typename V::Reg large = V::mul(V::sub(magnitude, shift), sign);
        return V::select(V::lessEqual(magnitude, limit), V::mul(v, factor), large);
    });
}

template <class V>
void shrinkGarroteWith(float* plane, int stride, int width, int height, float threshold, float percent) {
    const ShrinkConstants constants = shrinkConstants(threshold, percent);
    const typename V::Reg limit = V::broadcast(threshold);
    const typename V::Reg factor = V::broadcast(constants.factor);
    const typename V::Reg k = V::broadcast(constants.garroteK);
    shrinkLanes<V>(plane, stride, width, height, {0, 0}, [&](typename V::Reg v) {
        const typename V::Reg magnitude = V::abs(v);
        const typename V::Reg m = V::mul(magnitude, magnitude);
        const typename V::Reg large = V::mul(v, V::div(V::sub(m, k), m));
        return V::select(V::lessEqual(magnitude, limit), V::mul(v, factor), large);
    });
}

template <class V>
constexpr ShrinkKernels shrinkKernelsWith() {
    return {shrinkHardWith<V>, shrinkSoftWith<V>, shrinkGarroteWith<V>};
}

}  // namespace
}  // namespace hushlet
