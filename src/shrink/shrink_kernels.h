// The three rules as a table that each instruction set fills; every table gives
// the same results bit for bit.
#pragma once

#include "wavelet_kernels.h"

namespace hushlet {

struct ShrinkKernels {
    void (*hard)(float* plane, int stride, int width, int height, float threshold, float percent);
    void (*soft)(float* plane, int stride, int width, int height, int nsteps, float threshold, float percent);
    void (*garrote)(float* plane, int stride, int width, int height, float threshold, float percent);
    // A level's column analysis (of the table's own row order, see
    // WaveletKernels::bandOrder) with the rule of method (0 hard, 1 soft, else
    // garrote) applied to every coefficient it finishes: the bottom half of the
    // region, and the top half from column keptWidth on.
    void (*analyzeColumnsShrinking)(float* plane, int stride, int width, int height, int keptWidth, int method,
                                    float threshold, float percent, const TransformBuffers& buffers,
                                    const FilterBank& bank);
    // The same for rows that come from elsewhere, already analysed along
    // themselves: the bands go into the plane (low rows on top), which the rows
    // need not be in, so no plane is read for them; with method NO_SHRINKING
    // nothing is shrunk. The rows are asked for in steps (RowSource): step s
    // finishes low row s and high row s. A call runs steps firstStep .. endStep -
    // 1, and a plane's steps are run in order from 0 up to (height + 1) / 2, each
    // once, so that several planes can take turns on the rows of one source.
    // With streaming, the coefficients the next level does not read (all but the
    // top half's first keptWidth columns) may be written past the cache.
    void (*analyzeColumnsOfRows)(RowSource source, void* context, float* plane, int stride, int width, int height,
                                 int firstStep, int endStep, int keptWidth, bool streaming, int method,
                                 float threshold, float percent, const TransformBuffers& buffers,
                                 const FilterBank& bank);
};

// The method of analyzeColumnsOfRows that finishes nothing.
inline constexpr int NO_SHRINKING = -1;

extern const ShrinkKernels PORTABLE_SHRINK_KERNELS;

}  // namespace hushlet
