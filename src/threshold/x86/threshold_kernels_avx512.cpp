// Compiled with -mavx512f -mavx512bw only.
#include "lane_threshold_loops.h"
#include "x86/avx512_lanes.h"
#include "x86/x86_threshold_kernels.h"

namespace hushlet {

// Fills the kernel table by instantiating the shared loop templates with Avx512Lanes; the integer
// column sums take no lane type.
constinit const ThresholdKernels AVX512_THRESHOLD_KERNELS = {
    binMagnitudesWith<Avx512Lanes>, sumColumns8, sumColumns16, countFloatBlocksWith<Avx512Lanes>,
    addBandSquaresWith<Avx512Lanes>, addSecondLevelSquaresWith<Avx512Lanes>};

}  // namespace hushlet
