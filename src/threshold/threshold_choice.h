// The automatic threshold of one plane, from its own decomposition. The noise is
// read where the picture is flattest (noise_estimate.h). Then, among thresholds up to
// ten times that noise, the one whose estimated squared error after the filter's
// own rule and strength is least: for every coefficient the change the rule
// makes, squared, plus twice the noise variance times the rule's slope there
// (Stein's unbiased risk estimate), weighted by how much of each band's error
// reaches the samples. Everything is read from histograms of the magnitudes, and a
// large band is read only every so many rows, so that a plane costs a pass over
// its small bands and about sixty thousand coefficients of each large one.
#pragma once

#include <cstdint>

#include "band_gains.h"
#include "noise_estimate.h"
#include "threshold_kernels.h"

namespace hushlet {

// The per-frame histograms; allocated and released by the caller around a frame.
struct ThresholdScratch {
    NoiseScratch noise;
    std::uint32_t* binCounts = nullptr;     // HISTOGRAM_COPIES x RISK_BINS
    std::int32_t* rowBins = nullptr;        // the bins of one row of a band, as wide as the floats they come from
    double* bandCounts = nullptr;           // RISK_BINS
    double* weightedCounts = nullptr;       // 2 x RISK_BINS, every band's counts under two weights
    double* risks = nullptr;                // RISK_CANDIDATES
};

// For planes up to width x height samples.
const char* allocateThresholdScratch(int width, int height, ThresholdScratch& scratch);
void releaseThresholdScratch(ThresholdScratch& scratch);

// In the plane's own units. threshold is 0 when the plane shows no noise.
struct ThresholdChoice {
    double sigma;
    double threshold;
};

// plane: decomposed in place over gains.levels levels (the pyramid's layout,
// low bands top left), width and height at least 2, its rows counted into
// scratch.noise as it was loaded (noise_estimate.h). method 0 hard, 1 soft, else
// garrote, at percent, for the average of shifts x shifts offsets; outputStep
// what the output is rounded to in the plane's units, 0 for float samples.
// threshold is 0 also when the least risk's gain on leaving the plane as it is
// could be no gain: when it is less than that rounding costs, or vanishes with
// the noise a little lower than estimated. Every level's kernels choose alike.
ThresholdChoice chooseThreshold(const ThresholdKernels& kernels, const float* plane, int stride, int width,
                                int height, const BandGains& gains, int method, float percent, int shifts,
                                double outputStep, const ThresholdScratch& scratch);

}  // namespace hushlet
