// The shrinkage rules over SIMD lanes: each lane computes both sides of its rule
// with the portable formula and keeps the one the threshold test picks, so every
// result, garrote's division included, equals the portable one bit for bit. The
// rules run over a plane, or inside the column analysis on the coefficients it
// finishes (each level's detail bands, and the last level's approximation band),
// which spares the plane a pass of its own.
//
// Only the instruction-set files include this header, each with its own lane
// types; everything here has internal linkage, so that no code compiled for one
// instruction set is linked into another.
#pragma once

#include <cstddef>
#include <cstring>

#include "lane_passes.h"
#include "shrink_kernels.h"
#include "shrink_rules.h"

namespace hushlet {
namespace {

template <class V>
struct HardRule {
    typename V::Reg limit;
    typename V::Reg factor;

    HardRule(float threshold, float percent)
        : limit(V::broadcast(threshold)), factor(V::broadcast(shrinkConstants(threshold, percent).factor)) {}
    [[gnu::always_inline]] typename V::Reg operator()(typename V::Reg v) const {
        return V::select(V::lessEqual(V::abs(v), limit), V::mul(v, factor), v);
    }
};

template <class V>
struct SoftRule {
    typename V::Reg limit;
    typename V::Reg factor;
    typename V::Reg shift;

    SoftRule(float threshold, float percent)
        : limit(V::broadcast(threshold)),
          factor(V::broadcast(shrinkConstants(threshold, percent).factor)),
          shift(V::broadcast(shrinkConstants(threshold, percent).softShift)) {}
    [[gnu::always_inline]] typename V::Reg operator()(typename V::Reg v) const {
        const typename V::Reg zero = V::zero();
        const typename V::Reg magnitude = V::abs(v);
        // -1 below zero, +1 above, 0 for zero and NaN.
        const typename V::Reg sign = V::select(V::less(v, zero), V::broadcast(-1.0f),
                                               V::select(V::greater(v, zero), V::broadcast(1.0f), zero));
        const typename V::Reg large = V::mul(V::sub(magnitude, shift), sign);
        return V::select(V::lessEqual(magnitude, limit), V::mul(v, factor), large);
    }
};

template <class V>
struct GarroteRule {
    typename V::Reg limit;
    typename V::Reg factor;
    typename V::Reg k;

    GarroteRule(float threshold, float percent)
        : limit(V::broadcast(threshold)),
          factor(V::broadcast(shrinkConstants(threshold, percent).factor)),
          k(V::broadcast(shrinkConstants(threshold, percent).garroteK)) {}
    [[gnu::always_inline]] typename V::Reg operator()(typename V::Reg v) const {
        const typename V::Reg magnitude = V::abs(v);
        const auto small = V::lessEqual(magnitude, limit);
        // Most coefficients are small: a vector of only small ones needs no division.
        if (V::allTrue(small)) {
            return V::mul(v, factor);
        }
        const typename V::Reg m = V::mul(magnitude, magnitude);
        const typename V::Reg large = V::mul(v, V::div(V::sub(m, k), m));
        return V::select(small, V::mul(v, factor), large);
    }
};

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
    shrinkLanes<V>(plane, stride, width, height, {0, 0}, HardRule<V>(threshold, percent));
}

template <class V>
void shrinkSoftWith(float* plane, int stride, int width, int height, int nsteps, float threshold, float percent) {
    shrinkLanes<V>(plane, stride, width, height, softSparedBlock(width, height, nsteps),
                   SoftRule<V>(threshold, percent));
}

template <class V>
void shrinkGarroteWith(float* plane, int stride, int width, int height, float threshold, float percent) {
    shrinkLanes<V>(plane, stride, width, height, {0, 0}, GarroteRule<V>(threshold, percent));
}

// One rule, for whichever lanes a column range is swept with.
template <template <class> class Rule>
struct ShrinkLanes {
    float threshold;
    float percent;

    template <class V>
    Rule<V> forLanes() const {
        return Rule<V>(threshold, percent);
    }
};

// The column analysis of a level with every coefficient it finishes shrunk: the
// bottom half of the region, and the top half from column keptWidth on.
template <template <class> class Rule, class... Lanes>
void analyzeColumnsShrinkingBy(float* plane, int stride, int width, int height, int keptWidth,
                               const ShrinkLanes<Rule>& rule, const FilterBank& bank) {
    analyzeColumnRange<KeepLanes, ShrinkLanes<Rule>, Lanes...>(plane, stride, 0, keptWidth, height, bank,
                                                               KeepLanes{}, rule);
    analyzeColumnRange<ShrinkLanes<Rule>, ShrinkLanes<Rule>, Lanes...>(plane, stride, keptWidth, width, height,
                                                                       bank, rule, rule);
}

template <class... Lanes>
void analyzeColumnsShrinkingWith(float* plane, int stride, int width, int height, int keptWidth, int method,
                                 float threshold, float percent, const TransformBuffers& /*buffers*/,
                                 const FilterBank& bank) {
    switch (method) {
        case 0:
            analyzeColumnsShrinkingBy<HardRule, Lanes...>(plane, stride, width, height, keptWidth,
                                                          {threshold, percent}, bank);
            break;
        case 1:
            analyzeColumnsShrinkingBy<SoftRule, Lanes...>(plane, stride, width, height, keptWidth,
                                                          {threshold, percent}, bank);
            break;
        default:
            analyzeColumnsShrinkingBy<GarroteRule, Lanes...>(plane, stride, width, height, keptWidth,
                                                             {threshold, percent}, bank);
            break;
    }
}


// The column analysis of rows from elsewhere, finishing what it finishes by the
// rule of method, or by none.
template <class... Lanes>
void analyzeColumnsOfRowsWith(RowSource source, void* context, float* plane, int stride, int width, int height,
                              int firstStep, int endStep, int keptWidth, bool streaming, int method,
                              float threshold, float percent, const TransformBuffers& /*buffers*/,
                              const FilterBank& bank) {
    switch (method) {
        case NO_SHRINKING:
            analyzeColumnsOfRowsFinishing<KeepLanes, KeepLanes, Lanes...>(source, context, plane, stride, width, height,
                                                                          firstStep, endStep, keptWidth, streaming,
                                                                          bank, KeepLanes{}, KeepLanes{});
            break;
        case 0:
            analyzeColumnsOfRowsFinishing<KeepLanes, ShrinkLanes<HardRule>, Lanes...>(
                source, context, plane, stride, width, height, firstStep, endStep, keptWidth, streaming, bank,
                KeepLanes{}, {threshold, percent});
            break;
        case 1:
            analyzeColumnsOfRowsFinishing<KeepLanes, ShrinkLanes<SoftRule>, Lanes...>(
                source, context, plane, stride, width, height, firstStep, endStep, keptWidth, streaming, bank,
                KeepLanes{}, {threshold, percent});
            break;
        default:
            analyzeColumnsOfRowsFinishing<KeepLanes, ShrinkLanes<GarroteRule>, Lanes...>(
                source, context, plane, stride, width, height, firstStep, endStep, keptWidth, streaming, bank,
                KeepLanes{}, {threshold, percent});
            break;
    }
}

}  // namespace
}  // namespace hushlet
