// Compiled with -mavx2 only.
#include "lane_rules.h"
#include "x86/avx2_lanes.h"
#include "x86/x86_shrink_kernels.h"

namespace hushlet {

constinit const ShrinkKernels AVX2_SHRINK_KERNELS = shrinkKernelsWith<Avx2Lanes>();

}  // namespace hushlet
