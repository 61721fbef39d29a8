/*
 * Groups the wavelet, shrink, sample and threshold kernels of each instruction-set level into one
 * constant table and picks a table by level. The tables have static storage, so a returned
 * reference stays valid and frames can share it. Each level's include, table and switch case sit
 * under the same macro and have to be added together.
 */
#include "kernels.h"

#if defined(HUSHLET_X86_KERNELS)
#include "x86/x86_sample_kernels.h"
#include "x86/x86_shrink_kernels.h"
#include "x86/x86_threshold_kernels.h"
#include "x86/x86_wavelet_kernels.h"
#endif
#if defined(HUSHLET_ARM_KERNELS)
#include "arm/arm_sample_kernels.h"
#include "arm/arm_shrink_kernels.h"
#include "arm/arm_threshold_kernels.h"
#include "arm/arm_wavelet_kernels.h"
#endif

namespace hushlet {

namespace {

// The level must match the kernels beside it, since denoiseFrame reads it to decide whether a
// float plane needs a working block.
constexpr Kernels PORTABLE_KERNELS = {SimdLevel::Portable, &PORTABLE_WAVELET_KERNELS, &PORTABLE_SHRINK_KERNELS,
                                      &PORTABLE_SAMPLE_KERNELS, &PORTABLE_THRESHOLD_KERNELS};
#if defined(HUSHLET_X86_KERNELS)
constexpr Kernels SSE2_KERNELS = {SimdLevel::Sse2, &SSE2_WAVELET_KERNELS, &SSE2_SHRINK_KERNELS,
                                  &SSE2_SAMPLE_KERNELS, &SSE2_THRESHOLD_KERNELS};
constexpr Kernels AVX2_KERNELS = {SimdLevel::Avx2, &AVX2_WAVELET_KERNELS, &AVX2_SHRINK_KERNELS,
                                  &AVX2_SAMPLE_KERNELS, &AVX2_THRESHOLD_KERNELS};
constexpr Kernels AVX512_KERNELS = {SimdLevel::Avx512, &AVX512_WAVELET_KERNELS, &AVX512_SHRINK_KERNELS,
                                    &AVX512_SAMPLE_KERNELS, &AVX512_THRESHOLD_KERNELS};
#endif
#if defined(HUSHLET_ARM_KERNELS)
constexpr Kernels NEON_KERNELS = {SimdLevel::Neon, &NEON_WAVELET_KERNELS, &NEON_SHRINK_KERNELS,
                                  &NEON_SAMPLE_KERNELS, &NEON_THRESHOLD_KERNELS};
#endif

}  // namespace

const Kernels& kernelsFor(SimdLevel level) {
    // Asked first because kernels built for instructions the processor lacks would fault when run.
    if (!simdLevelAvailable(level)) {
        return PORTABLE_KERNELS;
    }
    switch (level) {
#if defined(HUSHLET_X86_KERNELS)
        case SimdLevel::Sse2:
            return SSE2_KERNELS;
        case SimdLevel::Avx2:
            return AVX2_KERNELS;
        case SimdLevel::Avx512:
            return AVX512_KERNELS;
#endif
#if defined(HUSHLET_ARM_KERNELS)
        case SimdLevel::Neon:
            return NEON_KERNELS;
#endif
        // Reached by Portable itself and by any level whose case is not compiled in.
        default:
            return PORTABLE_KERNELS;
    }
}

}  // namespace hushlet
