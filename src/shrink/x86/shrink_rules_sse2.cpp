// Compiled with -msse2 only.
#include "lane_rules.h"
#include "scalar_lanes.h"
#include "x86/sse2_lanes.h"
#include "x86/x86_shrink_kernels.h"

namespace hushlet {

// Fills the table from the shared lane templates at four lanes; the column entries also take the
// scalar type, for columns that fill no vector.
constinit const ShrinkKernels SSE2_SHRINK_KERNELS = {shrinkHardWith<Sse2Lanes>, shrinkSoftWith<Sse2Lanes>, shrinkGarroteWith<Sse2Lanes>,
                                                   analyzeColumnsShrinkingWith<Sse2Lanes, ScalarLanes>,
                                                   analyzeColumnsOfRowsWith<Sse2Lanes, ScalarLanes>};

}  // namespace hushlet
