// The plane passes of the x86 instruction sets, built on x86-64 only.
#pragma once

#include "wavelet_kernels.h"

namespace hushlet {

extern const WaveletKernels SSE2_WAVELET_KERNELS;
extern const WaveletKernels AVX2_WAVELET_KERNELS;
extern const WaveletKernels AVX512_WAVELET_KERNELS;

}  // namespace hushlet
