// Compiled with -mavx2 only.
#include "lane_passes.h"
#include "scalar_lanes.h"
#include "x86/avx2_lanes.h"
#include "x86/x86_wavelet_kernels.h"

namespace hushlet {

// Entries follow the member order of WaveletKernels, where swapped passes of one type would still
// compile. Through constinit the table is filled without start-up code, so filling it executes no
// AVX2 instruction.
constinit const WaveletKernels AVX2_WAVELET_KERNELS = {
    analyzeRowsWith<Avx2Lanes, Avx2HalfLanes, ScalarLanes>,
    analyzeColumnsWith<Avx2Lanes, Avx2HalfLanes, ScalarLanes>,
    synthesizeColumnsWith<Avx2Lanes, Avx2HalfLanes, ScalarLanes>,
    synthesizeRowsWith<Avx2Lanes, Avx2HalfLanes, ScalarLanes>,
    analyzeRowWith<Avx2Lanes, Avx2HalfLanes, ScalarLanes>,
    synthesizeRowWith<Avx2Lanes, Avx2HalfLanes, ScalarLanes>,
    synthesizeLevelGivingRowsWith<Avx2Lanes, Avx2HalfLanes, ScalarLanes>,
};

}  // namespace hushlet
