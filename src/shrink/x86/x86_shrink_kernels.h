// The shrinkage rules of the x86 instruction sets, built on x86-64 only.
#pragma once

#include "shrink_kernels.h"

namespace hushlet {

extern const ShrinkKernels SSE2_SHRINK_KERNELS;
extern const ShrinkKernels AVX2_SHRINK_KERNELS;
extern const ShrinkKernels AVX512_SHRINK_KERNELS;

}  // namespace hushlet
