// Compiled with -msse2 only.
#include "lane_passes.h"
#include "scalar_lanes.h"
#include "x86/sse2_lanes.h"
#include "x86/x86_wavelet_kernels.h"

namespace hushlet {

// Same member order as in WaveletKernels. Every entry must name the same lane types, because the
// row and column passes of a table may share their own row order.
constinit const WaveletKernels SSE2_WAVELET_KERNELS = {
    analyzeRowsWith<Sse2Lanes, ScalarLanes>,
    analyzeColumnsWith<Sse2Lanes, ScalarLanes>,
    synthesizeColumnsWith<Sse2Lanes, ScalarLanes>,
    synthesizeRowsWith<Sse2Lanes, ScalarLanes>,
    analyzeRowWith<Sse2Lanes, ScalarLanes>,
    synthesizeRowWith<Sse2Lanes, ScalarLanes>,
    synthesizeLevelGivingRowsWith<Sse2Lanes, ScalarLanes>,
};

}  // namespace hushlet
