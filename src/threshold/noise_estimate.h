// The noise of a plane, read where the picture is quietest. The finest diagonal
// band is cut into blocks. A first level comes from a low quantile of the blocks'
// energies over that quantile of pure noise's chi-square law, refined on the
// blocks that noise of that level could give, away from samples at the clip
// bounds; it tells how much of each block's noise clipping at black or white
// took (a flat block near a bound keeps less of it, even with no sample at the
// bound). Then the blocks quietest in the finest level's other two bands and the
// second level's three, whose noise is independent of the diagonal band's, are
// read: the mean of their diagonal energies, each over its clipped share. Fine
// texture that covers the whole picture shows in every band at once, so those
// blocks hold least of it, and a mean, unlike a low quantile, does not magnify
// the texture that is left. A plane with too few blocks falls back to the median
// magnitude of the whole band. A large plane is read in part, in rows of blocks
// spread over it: its cost is a look at those rows' samples as they are loaded
// and one over those blocks' bands.
#pragma once

#include <cstdint>

#include "band_gains.h"
#include "threshold_kernels.h"

namespace hushlet {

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
    std::uint32_t* sortKeys = nullptr;      // the kept energies' keys as they are sorted
    std::uint32_t* sortSpare = nullptr;     // and where they are moved to
    std::uint32_t* medianCounts = nullptr;  // for planes too small for blocks
    // Per column of the row of blocks being counted, for integer samples: the
    // sum of its samples so far (of bytes, of 16-bit samples) and how many lie
    // at the bounds.
    std::uint16_t* byteColumnSums = nullptr;
    std::uint32_t* wordColumnSums = nullptr;
    std::uint8_t* columnClipped = nullptr;
};

// For planes up to width x height samples.
const char* allocateNoiseScratch(int width, int height, NoiseScratch& scratch);
void releaseNoiseScratch(NoiseScratch& scratch);

// Before the rows of a width x height plane are counted.
void startNoiseBlocks(int width, int height, const NoiseScratch& scratch);

// Counts the samples of row y of the plane at or beyond low or high, in its own
// units, and how far they lie within them; straight from the frame's samples, so
// that the row needs no float copy of its own. The rows of a row of blocks are
// counted from its top down; for integer samples low and high are whole numbers
// within their range. kernels: any level's table, which all count alike.
void countClippedSamples(const ThresholdKernels& kernels, const std::uint8_t* row, int width, int height, int y,
                         float low, float high, const NoiseScratch& scratch);
void countClippedSamples(const ThresholdKernels& kernels, const std::uint16_t* row, int width, int height, int y,
                         float low, float high, const NoiseScratch& scratch);
void countClippedSamples(const ThresholdKernels& kernels, const float* row, int width, int height, int y, float low,
                         float high, const NoiseScratch& scratch);

// The deviation of the plane's white noise, in its own units, from the plane
// decomposed over gains.levels levels (the pyramid's layout) whose rows were
// counted; the same from every level's kernels.
double estimateNoise(const ThresholdKernels& kernels, const float* plane, int stride, int width, int height,
                     const BandGains& gains, const NoiseScratch& scratch);

}  // namespace hushlet
