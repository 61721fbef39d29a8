// The shifted average's running sum, a row at a time, as plain loops that each
// instruction-set file compiles into its own lanes. Sums and quotients of single
// floats are correctly rounded however many lanes the compiler uses, so every
// level gives the same bits.
//
// Internal linkage, as in lane_samples.h: no copy compiled for one instruction
// set is linked into another.
#pragma once

namespace hushlet {
namespace {

// total += row
void addRowTo(float* __restrict total, const float* __restrict row, int width) {
    for (int x = 0; x < width; ++x) {
        total[x] += row[x];
    }
}

// quotient = (total + row) / count
void addRowAndDivideInto(const float* __restrict total, const float* __restrict row, int width, float count,
                         float* __restrict quotient) {
    for (int x = 0; x < width; ++x) {
        quotient[x] = (total[x] + row[x]) / count;
    }
}

}  // namespace
}  // namespace hushlet
