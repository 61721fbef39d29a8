// The four plane passes of one transform level, as a table that each instruction
// set fills. The level loops of plane_transform run whichever table they are given;
// every table gives the same results bit for bit.
#pragma once

#include "filter_bank.h"

namespace hushlet {

// The frame's three line buffers, each of at least the longest row or column of
// the plane plus 2 * LINE_PAD floats. The passes use them as scratch only.
struct TransformBuffers {
    float* tempIn;
    float* tempOut;
    float* temp2;
};

// Transforms, in place, every row (or every column) of the top-left width x height
// region of a plane with the given stride, one level, forward or inverse. A
// table's row and column passes may hand the region's rows to each other in
// another order (the SIMD ones do, see band_interleave.h): only a whole level,
// rows then columns forward and columns then rows inverse, is the same in every
// table.
using PlanePass = void (*)(float* plane, int stride, int width, int height, const TransformBuffers& buffers,
                           const FilterBank& bank);

struct WaveletKernels {
    PlanePass analyzeRows;
    PlanePass analyzeColumns;
    PlanePass synthesizeColumns;
    PlanePass synthesizeRows;
};

// Line by line through the line buffers, exactly as the algorithm is written.
extern const WaveletKernels PORTABLE_WAVELET_KERNELS;

}  // namespace hushlet
