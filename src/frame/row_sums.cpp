#include "row_sums.h"

namespace hushlet {

void addRow(float* __restrict total, const float* __restrict row, int width) {
    for (int x = 0; x < width; ++x) {
        total[x] += row[x];
    }
}

void addRowAndDivide(float* __restrict total, const float* __restrict row, int width, float count) {
    for (int x = 0; x < width; ++x) {
        total[x] = (total[x] + row[x]) / count;
    }
}

}  // namespace hushlet
