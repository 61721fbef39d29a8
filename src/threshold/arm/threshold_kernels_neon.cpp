// NEON is the AArch64 baseline: compiled with the build's own flags.
#include <arm_neon.h>

#include <cstdint>

#include "arm/arm_threshold_kernels.h"
#include "arm/neon_lanes.h"
#include "lane_threshold_loops.h"

namespace hushlet {
namespace {

bool binMagnitudes(const float* row, int width, float perStep, int lastBin, std::int32_t* bins) {
    return binMagnitudesWith<NeonLanes>(row, width, perStep, lastBin, bins, [](std::int32_t* to, float32x4_t edges) {
        vst1q_s32(to, vcvtq_s32_f32(edges));
    });
}

}  // namespace

constinit const ThresholdKernels NEON_THRESHOLD_KERNELS = {
    binMagnitudes, sumColumns8, sumColumns16, countFloatBlocksWith<NeonLanes>, addBandSquaresWith<NeonLanes>,
    addSecondLevelSquaresWith<NeonLanes>};

}  // namespace hushlet
