// The one dispatch point: for each instruction-set level, the table of every
// kernel the pipelines run. A filter instance takes the table of the best level
// the machine offers at creation and keeps it in its read-only record; tests and
// benchmarks ask for a given level.
#pragma once

#include "sample_kernels.h"
#include "shrink_kernels.h"
#include "simd_level.h"
#include "threshold_kernels.h"
#include "wavelet_kernels.h"

namespace hushlet {

struct Kernels {
    SimdLevel level;
    const WaveletKernels* wavelet;
    const ShrinkKernels* shrink;
    const SampleKernels* samples;
    const ThresholdKernels* threshold;
};

// The table of level, or the portable one when this machine or build lacks level
// (the returned table's level says which it is).
const Kernels& kernelsFor(SimdLevel level);

}  // namespace hushlet
