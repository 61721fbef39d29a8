/*
 * Fills the portable table with whole-plane passes: the column analysis runs first, then a second
 * pass shrinks what it finished. Rows from a source gather in the plane across calls, and only the
 * call with the last step transforms them.
 */
#include "shrink_kernels.h"

#include <algorithm>
#include <cstddef>

#include "level_sizes.h"
#include "shrink_rules.h"

namespace hushlet {

namespace {

void analyzeColumnsShrinkingByLine(float* plane, int stride, int width, int height, int keptWidth, int method,
                                   float threshold, float percent, const TransformBuffers& buffers,
                                   const FilterBank& bank) {
    PORTABLE_WAVELET_KERNELS.analyzeColumns(plane, stride, width, height, buffers, bank);
    // The spared block is the low band's first keptWidth columns, which the next level still reads
    // unshrunk.
    shrinkOutside(method, plane, stride, width, height, {keptWidth, lowBandLength(height)}, threshold, percent);
}

// The rows into the plane in natural order, each as soon as it is given, two
// a step, then with the last step the column analysis in place.
void analyzeColumnsOfRowsByLine(RowSource source, void* context, float* plane, int stride, int width, int height,
                                int firstStep, int endStep, int keptWidth, bool /*streaming*/, int method,
                                float threshold, float percent, const TransformBuffers& buffers,
                                const FilterBank& bank) {
    // For height 5, step 2 copies row 4 alone, as the height test stops row 5.
    for (int y = 2 * firstStep; y < 2 * endStep && y < height; ++y) {
        std::copy_n(source(context, y), width, plane + static_cast<std::ptrdiff_t>(y) * stride);
    }
    // The in-place analysis needs every row present; the second test keeps an empty call at the
    // end from analysing the plane twice.
    if (endStep < lowBandLength(height) || firstStep == endStep) {
        return;
    }
    if (method == NO_SHRINKING) {
        PORTABLE_WAVELET_KERNELS.analyzeColumns(plane, stride, width, height, buffers, bank);
    } else {
        analyzeColumnsShrinkingByLine(plane, stride, width, height, keptWidth, method, threshold, percent, buffers,
                                      bank);
    }
}

}  // namespace

const ShrinkKernels PORTABLE_SHRINK_KERNELS = {shrinkHard, shrinkSoft, shrinkGarrote, analyzeColumnsShrinkingByLine,
                                               analyzeColumnsOfRowsByLine};

}  // namespace hushlet
