// NEON is the AArch64 baseline: compiled with the build's own flags.
#include "arm/arm_shrink_kernels.h"
#include "arm/neon_lanes.h"
#include "lane_rules.h"
#include "scalar_lanes.h"

namespace hushlet {

constinit const ShrinkKernels NEON_SHRINK_KERNELS = {shrinkHardWith<NeonLanes>, shrinkSoftWith<NeonLanes>,
                                                     shrinkGarroteWith<NeonLanes>,
                                                     analyzeColumnsShrinkingWith<NeonLanes, ScalarLanes>,
                                                   analyzeColumnsOfRowsWith<NeonLanes, ScalarLanes>};

}  // namespace hushlet
