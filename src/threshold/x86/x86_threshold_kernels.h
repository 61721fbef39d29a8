// The automatic threshold's loops of the x86 instruction sets, built on x86-64 only.
#pragma once

#include "threshold_kernels.h"

namespace hushlet {

extern const ThresholdKernels SSE2_THRESHOLD_KERNELS;
extern const ThresholdKernels AVX2_THRESHOLD_KERNELS;
extern const ThresholdKernels AVX512_THRESHOLD_KERNELS;

}  // namespace hushlet
