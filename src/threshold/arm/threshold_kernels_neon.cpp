// NEON is the AArch64 baseline: compiled with the build's own flags.
#include "lane_threshold_loops.h"
#include "arm/neon_lanes.h"
#include "arm/arm_threshold_kernels.h"

namespace hushlet {

constinit const ThresholdKernels NEON_THRESHOLD_KERNELS = {
    binMagnitudesWith<NeonLanes>, sumColumns8, sumColumns16, countFloatBlocksWith<NeonLanes>,
    addBandSquaresWith<NeonLanes>, addSecondLevelSquaresWith<NeonLanes>};

}  // namespace hushlet
