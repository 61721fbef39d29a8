// Compiled with -mavx2 only.
#include "lane_rules.h"
#include "scalar_lanes.h"
#include "x86/avx2_lanes.h"
#include "x86/x86_shrink_kernels.h"

namespace hushlet {

// Fills the table from the shared lane templates, with four-lane and scalar types for leftover
// columns. Being constinit, it needs no start-up code, which would be compiled for AVX2.
constinit const ShrinkKernels AVX2_SHRINK_KERNELS = {shrinkHardWith<Avx2Lanes>, shrinkSoftWith<Avx2Lanes>, shrinkGarroteWith<Avx2Lanes>,
                                                   analyzeColumnsShrinkingWith<Avx2Lanes, Avx2HalfLanes, ScalarLanes>,
                                                   analyzeColumnsOfRowsWith<Avx2Lanes, Avx2HalfLanes, ScalarLanes>};

}  // namespace hushlet
