// Compiled with -mavx512f -mavx512bw only.
#include "lane_passes.h"
#include "scalar_lanes.h"
#include "x86/avx512_lanes.h"
#include "x86/x86_wavelet_kernels.h"

namespace hushlet {

// constinit rejects an initializer that would have to run at start-up, so merely loading this
// table executes no AVX-512 instruction on a processor without them. The entries are positional
// and must follow the field order of WaveletKernels.
constinit const WaveletKernels AVX512_WAVELET_KERNELS = {
    analyzeRowsWith<Avx512Lanes, Avx2Lanes, Sse2Lanes, ScalarLanes>,
    analyzeColumnsWith<Avx512Lanes, Avx2Lanes, Sse2Lanes, ScalarLanes>,
    synthesizeColumnsWith<Avx512Lanes, Avx2Lanes, Sse2Lanes, ScalarLanes>,
    synthesizeRowsWith<Avx512Lanes, Avx2Lanes, Sse2Lanes, ScalarLanes>,
    analyzeRowWith<Avx512Lanes, Avx2Lanes, Sse2Lanes, ScalarLanes>,
    synthesizeRowWith<Avx512Lanes, Avx2Lanes, Sse2Lanes, ScalarLanes>,
    synthesizeLevelGivingRowsWith<Avx512Lanes, Avx2Lanes, Sse2Lanes, ScalarLanes>,
};

}  // namespace hushlet
