// The automatic threshold's loops of the ARM instruction sets, built on AArch64 only.
#pragma once

#include "threshold_kernels.h"

namespace hushlet {

extern const ThresholdKernels NEON_THRESHOLD_KERNELS;

}  // namespace hushlet
