#include "shrink_kernels.h"

#include "level_sizes.h"
#include "shrink_rules.h"

namespace hushlet {

namespace {

void analyzeColumnsShrinkingByLine(float* plane, int stride, int width, int height, int keptWidth, int method,
                                   float threshold, float percent, const TransformBuffers& buffers,
                                   const FilterBank& bank) {
    PORTABLE_WAVELET_KERNELS.analyzeColumns(plane, stride, width, height, buffers, bank);
    shrinkOutside(method, plane, stride, width, height, {keptWidth, lowBandLength(height)}, threshold, percent);
}

}  // namespace

const ShrinkKernels PORTABLE_SHRINK_KERNELS = {shrinkHard, shrinkSoft, shrinkGarrote, analyzeColumnsShrinkingByLine};

}  // namespace hushlet
