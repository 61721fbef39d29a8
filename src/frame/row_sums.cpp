/*
 * Adds rows sample by sample; __restrict promises that the written row overlaps no other, so
 * callers must not pass the same row twice.
 */
#include "row_sums.h"

namespace hushlet {

void addRow(float* __restrict total, const float* __restrict row, int width) {
    for (int x = 0; x < width; ++x) {
        total[x] += row[x];
    }
}

void addRowAndDivide(const float* __restrict total, const float* __restrict row, int width, float count,
                     float* __restrict quotient) {
    for (int x = 0; x < width; ++x) {
        quotient[x] = (total[x] + row[x]) / count;
    }
}

}  // namespace hushlet
