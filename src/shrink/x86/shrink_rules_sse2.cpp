// Compiled with -msse2 only.
#include "lane_rules.h"
#include "x86/sse2_lanes.h"
#include "x86/x86_shrink_kernels.h"

namespace hushlet {

constinit const ShrinkKernels SSE2_SHRINK_KERNELS = shrinkKernelsWith<Sse2Lanes>();

}  // namespace hushlet
