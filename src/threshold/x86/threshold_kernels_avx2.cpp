// Compiled with -mavx2 only.
#include <immintrin.h>

#include <cstdint>

#include "lane_threshold_loops.h"
#include "x86/avx2_lanes.h"
#include "x86/x86_threshold_kernels.h"

namespace hushlet {
namespace {

bool binMagnitudes(const float* row, int width, float perStep, int lastBin, std::int32_t* bins) {
    return binMagnitudesWith<Avx2Lanes>(row, width, perStep, lastBin, bins, [](std::int32_t* to, __m256 edges) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_cvttps_epi32(edges));
    });
}

}  // namespace

constinit const ThresholdKernels AVX2_THRESHOLD_KERNELS = {
    binMagnitudes, sumColumns8, sumColumns16, countFloatBlocksWith<Avx2Lanes>, addBandSquaresWith<Avx2Lanes>,
    addSecondLevelSquaresWith<Avx2Lanes>};

}  // namespace hushlet
