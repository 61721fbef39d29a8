// The dispatch point: which levels exist, which one an instance gets, and that a
// requested level really is the one whose kernels run.
#include <gtest/gtest.h>

#include "kernel_check.h"

namespace hushlet {
namespace {

// Compares the addresses of the three kernel tables as well as the level, since the level field
// alone would not show which functions are behind it.
TEST(KernelLevels, PortableIsAlwaysThereAndIsTheLiteralPath) {
    EXPECT_TRUE(simdLevelAvailable(SimdLevel::Portable));
    const Kernels& portable = kernelsFor(SimdLevel::Portable);
    EXPECT_EQ(portable.level, SimdLevel::Portable);
    EXPECT_EQ(portable.wavelet, &PORTABLE_WAVELET_KERNELS);
    EXPECT_EQ(portable.shrink, &PORTABLE_SHRINK_KERNELS);
    EXPECT_EQ(portable.samples, &PORTABLE_SAMPLE_KERNELS);
}

// SSE2 is the x86-64 baseline and NEON the AArch64 one: every machine that runs
// such a build has it, and no build has the other family's levels.
TEST(KernelLevels, EachBuildHasItsArchitecturesBaseline) {
#if defined(HUSHLET_X86_KERNELS)
    // No exact best level is expected here, unlike in the other two branches: whether AVX2 or
    // AVX-512 is there depends on the machine that runs the test.
    EXPECT_TRUE(simdLevelAvailable(SimdLevel::Sse2));
    EXPECT_FALSE(simdLevelAvailable(SimdLevel::Neon));
#elif defined(HUSHLET_ARM_KERNELS)
    EXPECT_TRUE(simdLevelAvailable(SimdLevel::Neon));
    EXPECT_FALSE(simdLevelAvailable(SimdLevel::Sse2));
    EXPECT_FALSE(simdLevelAvailable(SimdLevel::Avx2));
    EXPECT_FALSE(simdLevelAvailable(SimdLevel::Avx512));
    EXPECT_EQ(bestSimdLevel(), SimdLevel::Neon);
#else
    for (const SimdLevel level : SIMD_LEVELS) {
        // Comparing the two truth values checks both directions at once: portable has to be
        // available, and every other listed level has to be missing.
        EXPECT_EQ(simdLevelAvailable(level), level == SimdLevel::Portable) << simdLevelName(level);
    }
    EXPECT_EQ(bestSimdLevel(), SimdLevel::Portable);
#endif
}

TEST(KernelLevels, InstancesGetTheHighestAvailableLevel) {
    const SimdLevel best = bestSimdLevel();
    // The loop below only shows that no available level ranks above best; without this line, a
    // best level that the machine lacks could pass it.
    EXPECT_TRUE(simdLevelAvailable(best));
    for (const SimdLevel level : SIMD_LEVELS) {
        if (simdLevelAvailable(level)) {
            // Higher means a larger enumerator value, so the check relies on SimdLevel being
            // declared in ascending order of preference.
            EXPECT_GE(static_cast<int>(best), static_cast<int>(level)) << simdLevelName(level);
        }
    }
}

TEST(KernelLevels, AMissingLevelFallsBackToPortable) {
    for (const SimdLevel level : SIMD_LEVELS) {
        if (!simdLevelAvailable(level)) {
            EXPECT_EQ(kernelsFor(level).level, SimdLevel::Portable) << simdLevelName(level);
        }
    }
}

using RequestedLevel = KernelCheck;

// SetUp skips a level that the machine lacks before this body runs, so the fallback to the
// portable kernels is not mistaken here for a wrong choice.
TEST_P(RequestedLevel, IsChosenWithItsOwnKernels) {
    const Kernels& kernels = checked();
    // Stops the test at once if the wrong set came back; with the portable set, each comparison
    // below would fail too and bury the cause.
    ASSERT_EQ(kernels.level, GetParam());
    const Kernels& reference = portable();
    // An entry left pointing at the portable function would still give bit-exact results, so tests
    // that compare output cannot notice it; comparing the pointers does. EXPECT lets one run
    // report every such entry. A kernel added to the tables needs its own line here.
    EXPECT_NE(kernels.wavelet->analyzeRows, reference.wavelet->analyzeRows);
    EXPECT_NE(kernels.wavelet->analyzeColumns, reference.wavelet->analyzeColumns);
    EXPECT_NE(kernels.wavelet->synthesizeColumns, reference.wavelet->synthesizeColumns);
    EXPECT_NE(kernels.wavelet->synthesizeRows, reference.wavelet->synthesizeRows);
    EXPECT_NE(kernels.shrink->hard, reference.shrink->hard);
    EXPECT_NE(kernels.shrink->soft, reference.shrink->soft);
    EXPECT_NE(kernels.shrink->garrote, reference.shrink->garrote);
    EXPECT_NE(kernels.shrink->analyzeColumnsShrinking, reference.shrink->analyzeColumnsShrinking);
    EXPECT_NE(kernels.shrink->analyzeColumnsOfRows, reference.shrink->analyzeColumnsOfRows);
    EXPECT_NE(kernels.wavelet->synthesizeLevelGivingRows, reference.wavelet->synthesizeLevelGivingRows);
    EXPECT_NE(kernels.samples->load8, reference.samples->load8);
    EXPECT_NE(kernels.samples->load16, reference.samples->load16);
    EXPECT_NE(kernels.samples->store8, reference.samples->store8);
    EXPECT_NE(kernels.samples->store16, reference.samples->store16);
    EXPECT_NE(kernels.samples->analyzeRow8, reference.samples->analyzeRow8);
    EXPECT_NE(kernels.samples->analyzeRow16, reference.samples->analyzeRow16);
    EXPECT_NE(kernels.samples->analyzeRowFloat, reference.samples->analyzeRowFloat);
    EXPECT_NE(kernels.samples->synthesizeLevelStoring8, reference.samples->synthesizeLevelStoring8);
    EXPECT_NE(kernels.samples->synthesizeLevelStoring16, reference.samples->synthesizeLevelStoring16);
    EXPECT_NE(kernels.samples->clamp, reference.samples->clamp);
    EXPECT_NE(kernels.samples->synthesizeLevelClamping, reference.samples->synthesizeLevelClamping);
    EXPECT_NE(kernels.samples->addRowDivideAndStore8, reference.samples->addRowDivideAndStore8);
    EXPECT_NE(kernels.samples->addRowDivideAndStore16, reference.samples->addRowDivideAndStore16);
    EXPECT_NE(kernels.samples->addRowDivideAndClamp, reference.samples->addRowDivideAndClamp);
    EXPECT_NE(kernels.wavelet->analyzeRow, reference.wavelet->analyzeRow);
    EXPECT_NE(kernels.wavelet->synthesizeRow, reference.wavelet->synthesizeRow);
}

// CHECKED_LEVELS leaves out Portable, which would fail every inequality above by being compared
// with itself. The level's name becomes the end of the test's name, so it has to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Levels, RequestedLevel, testing::ValuesIn(CHECKED_LEVELS), levelTestName);

}  // namespace
}  // namespace hushlet
