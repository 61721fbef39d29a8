// The shrinkage rules of the ARM instruction sets, built on AArch64 only.
#pragma once

#include "shrink_kernels.h"

namespace hushlet {

extern const ShrinkKernels NEON_SHRINK_KERNELS;

}  // namespace hushlet
