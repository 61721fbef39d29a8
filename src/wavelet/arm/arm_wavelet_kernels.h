// The plane passes of the ARM instruction sets, built on AArch64 only.
#pragma once

#include "wavelet_kernels.h"

namespace hushlet {

extern const WaveletKernels NEON_WAVELET_KERNELS;

}  // namespace hushlet
