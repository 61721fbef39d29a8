#include "simd_level.h"

namespace hushlet {

namespace {

// The build adds the x86 kernels only when it targets x86-64, the ARM ones only
// when it targets AArch64.
#if defined(HUSHLET_X86_KERNELS)
constexpr bool X86_KERNELS_BUILT = true;
#else
constexpr bool X86_KERNELS_BUILT = false;
#endif
#if defined(HUSHLET_ARM_KERNELS)
constexpr bool ARM_KERNELS_BUILT = true;
#else
constexpr bool ARM_KERNELS_BUILT = false;
#endif

bool cpuOffersAvx2() {
#if defined(HUSHLET_X86_KERNELS)
    // Also checks that the operating system saves the wide registers.
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

bool cpuOffersAvx512() {
#if defined(HUSHLET_X86_KERNELS)
    // Every subset the kernels are compiled with; each check also needs the
    // operating system to save the mask and 512-bit registers.
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#else
    return false;
#endif
}

}  // namespace

const char* simdLevelName(SimdLevel level) {
    switch (level) {
        case SimdLevel::Portable:
            return "portable";
        case SimdLevel::Sse2:
            return "sse2";
        case SimdLevel::Avx2:
            return "avx2";
        case SimdLevel::Avx512:
            return "avx512";
        case SimdLevel::Neon:
            return "neon";
    }
    return "unknown";
}

bool simdLevelAvailable(SimdLevel level) {
    switch (level) {
        case SimdLevel::Portable:
            return true;
        case SimdLevel::Sse2:
            return X86_KERNELS_BUILT;
        case SimdLevel::Avx2:
            return X86_KERNELS_BUILT && cpuOffersAvx2();
        case SimdLevel::Avx512:
            return X86_KERNELS_BUILT && cpuOffersAvx512();
        case SimdLevel::Neon:
            return ARM_KERNELS_BUILT;
    }
    return false;
}

SimdLevel bestSimdLevel() {
    SimdLevel best = SimdLevel::Portable;
    for (const SimdLevel level : SIMD_LEVELS) {
        if (simdLevelAvailable(level)) {
            best = level;
        }
    }
    return best;
}

}  // namespace hushlet
