// Compiled with -msse2 only.
#include "lane_threshold_loops.h"
#include "x86/sse2_lanes.h"
#include "x86/x86_threshold_kernels.h"

namespace hushlet {

// Fills the kernel table by instantiating the shared loop templates with Sse2Lanes; the integer
// column sums take no lane type.
constinit const ThresholdKernels SSE2_THRESHOLD_KERNELS = {
    binMagnitudesWith<Sse2Lanes>, sumColumns8, sumColumns16, countFloatBlocksWith<Sse2Lanes>,
    addBandSquaresWith<Sse2Lanes>, addSecondLevelSquaresWith<Sse2Lanes>};

}  // namespace hushlet
