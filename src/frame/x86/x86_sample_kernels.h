// The integer load and store of the x86 instruction sets, built on x86-64 only.
#pragma once

#include "sample_kernels.h"

namespace hushlet {

extern const SampleKernels SSE2_SAMPLE_KERNELS;
extern const SampleKernels AVX2_SAMPLE_KERNELS;
extern const SampleKernels AVX512_SAMPLE_KERNELS;

}  // namespace hushlet
