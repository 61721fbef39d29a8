// Compiled with -mavx512f -mavx512bw only.
#include <immintrin.h>

#include <cstdint>

#include "lane_threshold_loops.h"
#include "x86/avx512_lanes.h"
#include "x86/x86_threshold_kernels.h"

namespace hushlet {
namespace {

bool binMagnitudes(const float* row, int width, float perStep, int lastBin, std::int32_t* bins) {
    return binMagnitudesWith<Avx512Lanes>(row, width, perStep, lastBin, bins, [](std::int32_t* to, __m512 edges) {
        _mm512_storeu_si512(to, _mm512_cvttps_epi32(edges));
    });
}

}  // namespace

constinit const ThresholdKernels AVX512_THRESHOLD_KERNELS = {
    binMagnitudes, sumColumns8, sumColumns16, countFloatBlocksWith<Avx512Lanes>, addBandSquaresWith<Avx512Lanes>,
    addSecondLevelSquaresWith<Avx512Lanes>};

}  // namespace hushlet
