// The instruction-set levels the kernels are built for, and which of them this
// machine can run. A filter instance asks once, at creation, and keeps the answer.
#pragma once

namespace hushlet {

enum class SimdLevel {
    Portable,  // the literal algorithm, one line at a time; always built, the reference
    Sse2,      // the x86-64 baseline
    Avx2,
    Avx512,    // its F and BW subsets
    Neon,      // the AArch64 baseline
};

inline constexpr SimdLevel SIMD_LEVELS[] = {SimdLevel::Portable, SimdLevel::Sse2, SimdLevel::Avx2, SimdLevel::Avx512,
                                            SimdLevel::Neon};

const char* simdLevelName(SimdLevel level);

// Built into this library and offered by the CPU (and its operating system).
bool simdLevelAvailable(SimdLevel level);

// The highest available level.
SimdLevel bestSimdLevel();

}  // namespace hushlet
