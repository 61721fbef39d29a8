// Compiled with -msse2 only.
#include <immintrin.h>

#include <cstdint>

#include "lane_threshold_loops.h"
#include "x86/sse2_lanes.h"
#include "x86/x86_threshold_kernels.h"

namespace hushlet {
namespace {

bool binMagnitudes(const float* row, int width, float perStep, int lastBin, std::int32_t* bins) {
    return binMagnitudesWith<Sse2Lanes>(row, width, perStep, lastBin, bins, [](std::int32_t* to, __m128 edges) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_cvttps_epi32(edges));
    });
}

}  // namespace

constinit const ThresholdKernels SSE2_THRESHOLD_KERNELS = {
    binMagnitudes, sumColumns8, sumColumns16, countFloatBlocksWith<Sse2Lanes>, addBandSquaresWith<Sse2Lanes>,
    addSecondLevelSquaresWith<Sse2Lanes>};

}  // namespace hushlet
