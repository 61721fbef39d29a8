// What every kernel check shares: the levels to walk, pseudo-random input from one
// printable seed, planes inside guard-filled buffers, and bit-exact comparison.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "band_interleave.h"
#include "filter_bank.h"
#include "kernels.h"
#include "line_buffer.h"
#include "simd_level.h"

namespace hushlet {

// Printed with every failure, so that a failing input can be made again.
inline constexpr std::uint32_t KERNEL_CHECK_SEED = 0x5EED6;

// The levels checked against the portable kernels; each one that the machine
// lacks is skipped, not passed.
inline constexpr SimdLevel CHECKED_LEVELS[] = {SimdLevel::Sse2, SimdLevel::Avx2, SimdLevel::Avx512,
                                                 SimdLevel::Neon};

class KernelCheck : public testing::TestWithParam<SimdLevel> {
protected:
    void SetUp() override {
        if (!simdLevelAvailable(GetParam())) {
            GTEST_SKIP() << simdLevelName(GetParam()) << " is not offered by this machine or build";
        }
        RecordProperty("seed", std::to_string(KERNEL_CHECK_SEED));
    }
    const Kernels& checked() const { return kernelsFor(GetParam()); }
    static const Kernels& portable() { return kernelsFor(SimdLevel::Portable); }

    std::mt19937 random{KERNEL_CHECK_SEED};
};

inline std::string levelTestName(const testing::TestParamInfo<SimdLevel>& info) {
    return simdLevelName(info.param);
}

// Elements outside the region hold this pattern; a kernel that writes there fails.
template <class T>
T guardValue() {
    if constexpr (sizeof(T) == 4) {
        return std::bit_cast<T>(0x7FA5A5A5u);  // a NaN no arithmetic produces
    } else if constexpr (sizeof(T) == 2) {
        return static_cast<T>(0xA5A5);
    } else {
        return static_cast<T>(0xA5);
    }
}

// Storage from the start of a cache line, as a frame's planes are, so that
// rows of a stride of whole lines may be streamed into.
template <class T>
struct CacheLineAllocator {
    using value_type = T;
    static constexpr std::align_val_t ALIGNMENT{64};

    CacheLineAllocator() = default;
    template <class U>
    CacheLineAllocator(const CacheLineAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), ALIGNMENT)); }
    void deallocate(T* p, std::size_t) { ::operator delete(p, ALIGNMENT); }
    bool operator==(const CacheLineAllocator&) const = default;
};

// A width x height plane with rows of stride elements, preceded and followed by
// GUARD elements (a whole number of cache lines). Everything but the region is
// guard.
template <class T>
struct GuardedPlane {
    static constexpr int GUARD = 64;

    GuardedPlane(int w, int h, int s)
        : width(w),
          height(h),
          stride(s),
          storage(static_cast<std::size_t>(2 * GUARD + s * h), guardValue<T>()) {}

    T* data() { return storage.data() + GUARD; }
    T& at(int x, int y) { return data()[y * stride + x]; }

    template <class Fill>
    void fill(Fill value) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                at(x, y) = value();
            }
        }
    }

    int width;
    int height;
    int stride;
    std::vector<T, CacheLineAllocator<T>> storage;
};

// Same bits everywhere, region and guard; names the first element that differs.
template <class T>
testing::AssertionResult sameBits(const GuardedPlane<T>& expected, const GuardedPlane<T>& actual) {
    for (std::size_t i = 0; i < expected.storage.size(); ++i) {
        if (std::memcmp(&expected.storage[i], &actual.storage[i], sizeof(T)) != 0) {
            const auto offset = static_cast<long>(i) - GuardedPlane<T>::GUARD;
            const bool inside = offset >= 0 && offset < static_cast<long>(expected.stride) * expected.height &&
                                offset % expected.stride < expected.width;
            return testing::AssertionFailure()
                   << "element " << offset << " (x " << offset % expected.stride << ", y " << offset / expected.stride
                   << (inside ? ", in the region" : ", outside the region") << "): expected "
                   << +expected.storage[i] << ", got " << +actual.storage[i] << " (seed " << KERNEL_CHECK_SEED << ")";
        }
    }
    return testing::AssertionSuccess();
}

// Moves the first width samples of natural row y of a region to row
// pyramidPosition(y): where the SIMD row passes hand rows to the column passes.
inline void putInBandOrder(GuardedPlane<float>& plane, int width, int height) {
    const GuardedPlane<float> natural = plane;
    const int lowRows = (height + 1) >> 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            plane.at(x, pyramidPosition(y, lowRows)) = natural.storage[static_cast<std::size_t>(
                GuardedPlane<float>::GUARD + y * plane.stride + x)];
        }
    }
}

// Three separate line buffers of exactly the size the transform may use, so that
// the sanitizers catch a kernel reaching past them; they start as NaN.
struct ExactLineBuffers {
    explicit ExactLineBuffers(int longestLine)
        : tempIn(length(longestLine), NOT_WRITTEN),
          tempOut(length(longestLine), NOT_WRITTEN),
          temp2(length(longestLine), NOT_WRITTEN) {}

    static std::size_t length(int n) { return static_cast<std::size_t>(n + 2 * LINE_PAD); }
    TransformBuffers view() { return {tempIn.data(), tempOut.data(), temp2.data()}; }

    static constexpr float NOT_WRITTEN = std::bit_cast<float>(0x7FC0DEADu);
    std::vector<float> tempIn;
    std::vector<float> tempOut;
    std::vector<float> temp2;
};

// Runs call(first, end) over steps 0 .. steps - 1 in ranges of growing length
// (1, 2, 3, ...), as planes that take turns with others run their steps.
template <class Call>
void inStepRanges(int steps, const Call& call) {
    for (int first = 0, length = 1; first < steps; first += length, ++length) {
        call(first, first + length < steps ? first + length : steps);
    }
}

// Samples of either sign with exact zeros of both signs among them, so that the
// synthesis' start from +0 is exercised.
inline float randomCoefficient(std::mt19937& random) {
    const int kind = std::uniform_int_distribution<int>(0, 15)(random);
    if (kind == 0) {
        return 0.0f;
    }
    if (kind == 1) {
        return -0.0f;
    }
    return std::uniform_real_distribution<float>(-300.0f, 300.0f)(random);
}

}  // namespace hushlet
