// The integer load and store of the ARM instruction sets, built on AArch64 only.
#pragma once

#include "sample_kernels.h"

namespace hushlet {

extern const SampleKernels NEON_SAMPLE_KERNELS;

}  // namespace hushlet
