// The noise of a plane, read where the picture is flattest. The finest diagonal
// band is cut into blocks; a block of pure noise has an energy that follows the
// chi-square law, and texture or edges only add to it, so a low quantile of the
// blocks' energies, over that quantile of the law, reads the noise even when most
// of the picture is detailed, and is then refined on the blocks that noise of
// that level could give. Blocks whose samples touch the clip bounds are left out:
// clipping at black or white takes noise away. A plane with too few blocks falls
// back to the median magnitude of the whole band. The cost is a pass over the
// samples as they are loaded and one over the diagonal band.
#pragma once

#include <cstdint>

#include "band_gains.h"

namespace hushlet {

// A block is NOISE_BLOCK coefficients of the band a side, from the
// NOISE_BLOCK_SAMPLES samples a side below them.
inline constexpr int NOISE_BLOCK = 4;
inline constexpr int NOISE_BLOCK_SAMPLES = 2 * NOISE_BLOCK;

// A block's score by its other bands, and its diagonal energy.
struct ScoredBlock {
    float score;
    float energy;
};

// Per frame; the counts are per plane, from startNoiseBlocks to estimateNoise.
struct NoiseScratch {
    std::uint16_t* clipped = nullptr;       // per block, its samples at the bounds
    float* aboveLow = nullptr;              // per block, the sum of its samples' heights over the low bound
    float* belowHigh = nullptr;             // and under the high bound
    float* energies = nullptr;              // per block, of its diagonal band
    float* scores = nullptr;                // per block, of its other bands
    ScoredBlock* keptScores = nullptr;      // the blocks read last
    float* kept = nullptr;                  // the energies of the blocks read
    std::uint8_t* rowFlags = nullptr;       // per sample of the row being counted, 1 at a bound
    std::uint32_t* medianCounts = nullptr;  // for planes too small for blocks
};

// For planes up to width x height samples.
const char* allocateNoiseScratch(int width, int height, NoiseScratch& scratch);
void releaseNoiseScratch(NoiseScratch& scratch);

// Before the rows of a width x height plane are counted.
void startNoiseBlocks(int width, int height, const NoiseScratch& scratch);

// Counts the samples of row y of the plane at or beyond low or high, in its own
// units, and how far they lie within them.
void countClippedSamples(const float* row, int width, int height, int y, float low, float high,
                         const NoiseScratch& scratch);

// The deviation of the plane's white noise, in its own units, from the plane
// decomposed over gains.levels levels (the pyramid's layout) whose rows were counted.
double estimateNoise(const float* plane, int stride, int width, int height, const BandGains& gains,
                     const NoiseScratch& scratch);

}  // namespace hushlet
