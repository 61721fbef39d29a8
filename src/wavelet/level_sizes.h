// Band lengths of the multi-level pyramid. An odd length gives its extra
// coefficient to the low band.
#pragma once

namespace hushlet {

constexpr int lowBandLength(int length) { return (length + 1) >> 1; }
constexpr int highBandLength(int length) { return length >> 1; }

// Length of the coarsest approximation band after nsteps levels.
constexpr int approximationLength(int length, int nsteps) {
    for (int level = 0; level < nsteps; ++level) {
        length = lowBandLength(length);
    }
    return length;
}

// Fills nsteps entries of each table: the low and high band lengths of the rows
// (widths) and columns (heights) of every level, finest first.
void fillLevelSizes(int width, int height, int nsteps, int* lowWidths, int* highWidths, int* lowHeights,
                    int* highHeights);

}  // namespace hushlet
