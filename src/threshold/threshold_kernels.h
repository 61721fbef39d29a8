// The automatic threshold's loops over coefficients and samples as a table that
// each instruction set fills; every table gives the same results bit for bit.
#pragma once

#include <cstdint>

namespace hushlet {

// A noise block is NOISE_BLOCK coefficients of the band a side, from the
// NOISE_BLOCK_SAMPLES samples a side below them.
inline constexpr int NOISE_BLOCK = 4;
inline constexpr int NOISE_BLOCK_SAMPLES = 2 * NOISE_BLOCK;

struct ThresholdKernels {
    // The bin of each of the width magnitudes of row into bins: bin j >= 1 holds
    // [j - 1, j) steps of 1 / perStep, lastBin also everything above, NaN
    // included. Returns whether any lies in lastBin.
    bool (*binMagnitudes)(const float* row, int width, float perStep, int lastBin, std::int32_t* bins);
    // For each of the columns integer samples of a row of a row of blocks: adds
    // it to sums and whether it lies at or beyond lowest or highest to clipped;
    // at the top row of the row of blocks, in place of what they held.
    void (*sumColumns8)(const std::uint8_t* row, int columns, std::uint8_t lowest, std::uint8_t highest, bool top,
                        std::uint16_t* sums, std::uint8_t* clipped);
    void (*sumColumns16)(const std::uint16_t* row, int columns, std::uint16_t lowest, std::uint16_t highest,
                         bool top, std::uint32_t* sums, std::uint8_t* clipped);
    // For each of across blocks of NOISE_BLOCK_SAMPLES float samples of a row:
    // adds to counts those at or beyond low or high, to aboveLow their sum's
    // height over the low bound and to belowHigh its depth under the high one.
    void (*countFloatBlocks)(const float* row, int across, float low, float high, std::uint16_t* counts,
                             float* aboveLow, float* belowHigh);
    // Adds to energies, per block of a row of across blocks, the squares of the
    // NOISE_BLOCK x NOISE_BLOCK coefficients at left, top, times perVariance.
    void (*addBandSquares)(const float* plane, int stride, int left, int top, int across, float perVariance,
                           float* energies);
    // Adds to scores, per block of a row of across blocks, the squares of the
    // second level's three bands over a side of NOISE_BLOCK / 2 coefficients,
    // from the rows at rowsHigh, columnsHigh and diagonal on: the first two
    // times perSide, the third times perDiagonal.
    void (*addSecondLevelSquares)(const float* rowsHigh, const float* columnsHigh, const float* diagonal,
                                  int stride, int across, float perSide, float perDiagonal, float* scores);
};

extern const ThresholdKernels PORTABLE_THRESHOLD_KERNELS;

// countFloatBlocks' counts alone, at the baseline: every level's table counts so.
void countSamplesAtBounds(const float* row, int across, float low, float high, std::uint16_t* counts);

}  // namespace hushlet
