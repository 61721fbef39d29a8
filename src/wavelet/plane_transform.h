// The multi-level two-dimensional transform of a float plane, in place. Sample
// (x, y) is plane[y * stride + x]; samples at x >= width are never touched. Level l
// works on the top-left region that level l - 1 left as its low-low band, rows then
// columns forward and columns then rows inverse; the line buffers hold at least the
// longest row or column plus 2 * LINE_PAD elements. Nothing is allocated.
#pragma once

#include "filter_bank.h"
#include "wavelet_kernels.h"

namespace hushlet {

// The level loops over the passes of the given table.
void decomposePlane(const WaveletKernels& kernels, float* plane, int stride, int width, int height, int nsteps,
                    const TransformBuffers& buffers, const FilterBank& bank);
// Fills the four level-size tables (nsteps entries each) for this plane, then
// runs the inverse, coarsest level first.
void reconstructPlane(const WaveletKernels& kernels, float* plane, int stride, int width, int height, int nsteps,
                      const TransformBuffers& buffers, int* lowWidths, int* highWidths, int* lowHeights,
                      int* highHeights, const FilterBank& bank);

// The same with the portable passes.
void decomposePlane(float* plane, int stride, int width, int height, int nsteps, float* tempIn, float* tempOut,
                    const FilterBank& bank);
void reconstructPlane(float* plane, int stride, int width, int height, int nsteps, float* tempIn, float* tempOut,
                      float* temp2, int* lowWidths, int* highWidths, int* lowHeights, int* highHeights,
                      const FilterBank& bank);

}  // namespace hushlet
