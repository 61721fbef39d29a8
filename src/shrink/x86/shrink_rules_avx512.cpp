// Compiled with -mavx512f -mavx512bw only.
#include "lane_rules.h"
#include "scalar_lanes.h"
#include "x86/avx512_lanes.h"
#include "x86/x86_shrink_kernels.h"

namespace hushlet {

// The plane rules pad a row's last columns into one zeroed vector, so they take a single lane
// type; the column analyses also get narrower ones.
constinit const ShrinkKernels AVX512_SHRINK_KERNELS = {
    shrinkHardWith<Avx512Lanes>,
    shrinkSoftWith<Avx512Lanes>,
    shrinkGarroteWith<Avx512Lanes>,
    analyzeColumnsShrinkingWith<Avx512Lanes, Avx2Lanes, Sse2Lanes, ScalarLanes>,
    analyzeColumnsOfRowsWith<Avx512Lanes, Avx2Lanes, Sse2Lanes, ScalarLanes>};

}  // namespace hushlet
