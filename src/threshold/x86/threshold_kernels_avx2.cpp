// Compiled with -mavx2 only.
#include "lane_threshold_loops.h"
#include "x86/avx2_lanes.h"
#include "x86/x86_threshold_kernels.h"

namespace hushlet {

// Fills the kernel table by instantiating the shared loop templates with Avx2Lanes; the integer
// column sums take no lane type.
constinit const ThresholdKernels AVX2_THRESHOLD_KERNELS = {
    binMagnitudesWith<Avx2Lanes>, sumColumns8, sumColumns16, countFloatBlocksWith<Avx2Lanes>,
    addBandSquaresWith<Avx2Lanes>, addSecondLevelSquaresWith<Avx2Lanes>};

}  // namespace hushlet
