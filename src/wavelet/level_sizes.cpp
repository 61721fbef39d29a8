/*
 * Halves both sides level by level, recording each split before the low lengths become the next
 * input; width 5 gives lows 3, 2 and highs 2, 1.
 */
#include "level_sizes.h"

namespace hushlet {

void fillLevelSizes(int width, int height, int nsteps, int* lowWidths, int* highWidths, int* lowHeights,
                    int* highHeights) {
    for (int level = 0; level < nsteps; ++level) {
        lowWidths[level] = lowBandLength(width);
        highWidths[level] = highBandLength(width);
        lowHeights[level] = lowBandLength(height);
        highHeights[level] = highBandLength(height);
        width = lowWidths[level];
        height = lowHeights[level];
    }
}

}  // namespace hushlet
