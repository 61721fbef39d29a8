// NEON is the AArch64 baseline: compiled with the build's own flags.
#include "arm/arm_wavelet_kernels.h"
#include "arm/neon_lanes.h"
#include "lane_passes.h"
#include "scalar_lanes.h"

namespace hushlet {

constinit const WaveletKernels NEON_WAVELET_KERNELS = {
    analyzeRowsWith<NeonLanes, ScalarLanes>,
    analyzeColumnsWith<NeonLanes, ScalarLanes>,
    synthesizeColumnsWith<NeonLanes, ScalarLanes>,
    synthesizeRowsWith<NeonLanes, ScalarLanes>,
    analyzeRowWith<NeonLanes, ScalarLanes>,
    synthesizeRowWith<NeonLanes, ScalarLanes>,
    synthesizeLevelGivingRowsWith<NeonLanes, ScalarLanes>,
};

}  // namespace hushlet
