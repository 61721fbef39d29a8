/*
 * Mirrors a row's first samples in front of it by folding indices.
 */
#include "mirrored_columns.h"

namespace hushlet {

int mirroredIndex(int k, int n) {
    const int period = 2 * n;
    // With n = 3, k = -1 folds to 5 and gives 0.
    const int folded = ((k % period) + period) % period;
    return folded < n ? folded : period - 1 - folded;
}

void mirrorColumnsInFront(float* row, int n, int shift) {
    for (int k = 1; k <= shift; ++k) {
        row[shift - k] = row[shift + mirroredIndex(-k, n)];
    }
}

}  // namespace hushlet
