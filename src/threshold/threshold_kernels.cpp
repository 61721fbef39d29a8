/*
 * Plain scalar loops behind the automatic threshold: one bins coefficient magnitudes, the others
 * gather sample and coefficient statistics per noise block. Callers reach them through the table
 * at the end. Apart from the binning, the loops add to what their result arrays already hold, so a
 * block's total builds up over several rows and the arrays must start from known values.
 */
#include "threshold_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "lane_threshold_loops.h"

namespace hushlet {

namespace {

// Bin 0 stays empty, as a zero magnitude already gives an edge of 1. With perStep 2, a magnitude
// of 0.6 gives 2.2 and lands in bin 2, which holds 0.5 up to 1.
bool binMagnitudes(const float* row, int width, float perStep, int lastBin, std::int32_t* bins) {
    const auto last = static_cast<float>(lastBin);
    int inLast = 0;
    for (int x = 0; x < width; ++x) {
        // min gives its first operand for NaN.
        const float edge = std::min(last, std::fabs(row[x]) * perStep + 1.0f);
        // The clamp has to come first: converting a float beyond the range of int32 is undefined.
        bins[x] = static_cast<std::int32_t>(edge);
        inLast |= static_cast<int>(edge == last);
    }
    return inLast != 0;
}

void countFloatBlocks(const float* row, int across, float low, float high, std::uint16_t* counts, float* aboveLow,
                      float* belowHigh) {
    countSamplesAtBounds(row, across, low, high, counts);
    for (int bx = 0; bx < across; ++bx) {
        const float* v = row + bx * NOISE_BLOCK_SAMPLES;
        // In pairs, then pairs of pairs: no chain of eight additions to wait on.
        const float sum = ((v[0] + v[1]) + (v[2] + v[3])) + ((v[4] + v[5]) + (v[6] + v[7]));
        aboveLow[bx] += sum - NOISE_BLOCK_SAMPLES * low;
        belowHigh[bx] += NOISE_BLOCK_SAMPLES * high - sum;
    }
}

void addBandSquares(const float* plane, int stride, int left, int top, int across, float perVariance,
                    float* energies) {
    for (int r = 0; r < NOISE_BLOCK; ++r) {
        const float* row = plane + static_cast<std::ptrdiff_t>(top + r) * stride + left;
        for (int bx = 0; bx < across; ++bx) {
            const float* v = row + bx * NOISE_BLOCK;
            float sum = 0;
            for (int c = 0; c < NOISE_BLOCK; ++c) {
                sum += v[c] * v[c];
            }
            // Scaled and added row by row; one sum over the whole block could round differently,
            // and the tables must agree to the bit.
            energies[bx] += sum * perVariance;
        }
    }
}

void addSecondLevelSquares(const float* rowsHigh, const float* columnsHigh, const float* diagonal, int stride,
                           int across, float perSide, float perDiagonal, float* scores) {
    constexpr int SIDE = NOISE_BLOCK / 2;
    for (int r = 0; r < SIDE; ++r) {
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(r) * stride;
        for (int bx = 0; bx < across; ++bx) {
            float sides = 0;
            float diagonals = 0;
            // Block 3 takes columns 6 and 7.
            for (int c = bx * SIDE; c < (bx + 1) * SIDE; ++c) {
                sides += rowsHigh[at + c] * rowsHigh[at + c] + columnsHigh[at + c] * columnsHigh[at + c];
                diagonals += diagonal[at + c] * diagonal[at + c];
            }
            scores[bx] += sides * perSide + diagonals * perDiagonal;
        }
    }
}

}  // namespace

void countSamplesAtBounds(const float* row, int across, float low, float high, std::uint16_t* counts) {
    for (int bx = 0; bx < across; ++bx) {
        const float* v = row + bx * NOISE_BLOCK_SAMPLES;
        // Counted straight from the compares, with no bytes to pack and unpack
        // on the way.
        int atBounds = 0;
        for (int c = 0; c < NOISE_BLOCK_SAMPLES; ++c) {
            // The bitwise or counts a sample once even where low equals high; NaN fails both
            // compares and is not counted.
            atBounds += static_cast<int>(v[c] <= low) | static_cast<int>(v[c] >= high);
        }
        counts[bx] = static_cast<std::uint16_t>(counts[bx] + atBounds);
    }
}

// Entries match the struct's fields by position, so both must keep one order.
constinit const ThresholdKernels PORTABLE_THRESHOLD_KERNELS = {
    binMagnitudes, sumColumns8, sumColumns16, countFloatBlocks, addBandSquares, addSecondLevelSquares};

}  // namespace hushlet
