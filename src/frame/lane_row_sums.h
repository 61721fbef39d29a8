// The shifted average's running sum, a row at a time, as plain loops that each
// instruction-set file compiles into its own lanes. Sums and quotients of single
// floats are correctly rounded however many lanes the compiler uses, so every
// level gives the same bits.
//
// Internal linkage, as in lane_samples.h: no copy compiled for one instruction
// set is linked into another.
#pragma once

#include <bit>

namespace hushlet {
namespace {

// total += row
void addRowTo(float* __restrict total, const float* __restrict row, int width) {
    for (int x = 0; x < width; ++x) {
        total[x] += row[x];
    }
}

// quotient = (total + row) / count. Dividing by a power of two is multiplying by
// its reciprocal, which is exact, so both give the same correctly rounded result.
void addRowAndDivideInto(const float* __restrict total, const float* __restrict row, int width, int count,
                         float* __restrict quotient) {
    if (std::has_single_bit(static_cast<unsigned>(count))) {
        const float reciprocal = 1.0f / static_cast<float>(count);
        for (int x = 0; x < width; ++x) {
            quotient[x] = (total[x] + row[x]) * reciprocal;
        }
        return;
    }
    const float divisor = static_cast<float>(count);
    for (int x = 0; x < width; ++x) {
        quotient[x] = (total[x] + row[x]) / divisor;
    }
}

}  // namespace
}  // namespace hushlet
