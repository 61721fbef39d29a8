// Every instruction-set level of the kernels against the portable path on one
// random plane: its size, stride, sample type, method, levels, threshold, percent,
// bounds and samples (for float planes also NaN, infinities, denormals and values
// far out of range) come from the input. Each level runs the plane entry points
// the pipelines run, and must give the same bits as the portable path; nothing
// around the plane may change, and the source stays as it was. The line buffers
// are of exactly the size the kernels may use, so AddressSanitizer sees any step
// past them.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "filter_bank.h"
#include "kernels.h"
#include "line_buffer.h"
#include "plane_denoise.h"
#include "simd_level.h"

namespace {

using namespace hushlet;

constexpr int MAX_SIDE = 300;
constexpr int MAX_STRIDE_SLACK = 40;
// Elements before and after every plane and block.
constexpr int GUARD = 64;
constexpr std::uint32_t FLOAT_GUARD = 0x7FA5A5A5;  // a NaN no arithmetic produces
constexpr std::uint32_t INTEGER_GUARD = 0xA5A5A5A5;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "kernel_differential_fuzzer: %s\n", what.c_str());
    std::abort();
}

enum class SampleType { Float, Byte, Word };

struct PlaneCase {
    SampleType type;
    int bits;
    int width;
    int height;
    int stride;  // in samples, and in floats of the working plane
    int method;
    int nsteps;
    float threshold;
    float percent;
};

// The levels creation would allow at most on a plane of this size, every region
// at least 5 samples a side; the fuzzer picks any number up to that.
int largestLevels(int width, int height) {
    int levels = 1;
    for (int w = (width + 1) >> 1, h = (height + 1) >> 1; w >= 5 && h >= 5; w = (w + 1) >> 1, h = (h + 1) >> 1) {
        ++levels;
    }
    return levels;
}

float consumeThreshold(FuzzedDataProvider& data) {
    switch (data.ConsumeIntegralInRange(0, 7)) {
        case 0:
            return std::numeric_limits<float>::infinity();
        case 1:
            return std::numeric_limits<float>::denorm_min();
        case 2:
            return std::numeric_limits<float>::max();
        default:
            return data.ConsumeFloatingPointInRange(1e-6f, 300.0f);
    }
}

PlaneCase consumeCase(FuzzedDataProvider& data) {
    PlaneCase c{};
    c.type = static_cast<SampleType>(data.ConsumeIntegralInRange(0, 2));
    c.bits = c.type == SampleType::Float ? 32 : c.type == SampleType::Byte ? 8 : data.ConsumeIntegralInRange(9, 16);
    const int limit = data.ConsumeBool() ? 40 : MAX_SIDE;
    c.width = data.ConsumeIntegralInRange(5, limit);
    c.height = data.ConsumeIntegralInRange(5, limit);
    c.stride = c.width + data.ConsumeIntegralInRange(0, MAX_STRIDE_SLACK);
    c.method = data.ConsumeIntegralInRange(0, 2);
    c.nsteps = data.ConsumeIntegralInRange(1, largestLevels(c.width, c.height));
    c.threshold = consumeThreshold(data);
    c.percent = data.ConsumeBool() ? static_cast<float>(data.PickValueInArray({0, 50, 85, 100}))
                                   : data.ConsumeFloatingPointInRange(0.0f, 100.0f);
    return c;
}

float consumeFloatSample(FuzzedDataProvider& data) {
    switch (data.ConsumeIntegralInRange(0, 15)) {
        case 0:
            return std::numeric_limits<float>::quiet_NaN();
        case 1:
            return std::bit_cast<float>(0xFF812345u);  // a NaN with a payload and the sign set
        case 2:
            return data.ConsumeBool() ? std::numeric_limits<float>::infinity()
                                      : -std::numeric_limits<float>::infinity();
        case 3:
            return std::bit_cast<float>(data.ConsumeIntegralInRange<std::uint32_t>(1, 0x007FFFFF)) *
                   (data.ConsumeBool() ? 1.0f : -1.0f);  // denormals
        case 4:
            return data.ConsumeFloatingPointInRange(-3e38f, 3e38f);
        case 5:
            return std::bit_cast<float>(data.ConsumeIntegral<std::uint32_t>());
        default:
            return data.ConsumeFloatingPointInRange(-1.0f, 2.0f);
    }
}

// Storage of GUARD elements, the plane's rows, and GUARD elements; everything but
// the plane's width x height samples holds the guard pattern.
template <class T>
struct GuardedPlane {
    GuardedPlane(int stride, int height, std::uint32_t guard)
        : storage(static_cast<std::size_t>(2 * GUARD + stride * height)) {
        T pattern;
        std::memcpy(&pattern, &guard, sizeof pattern);
        std::fill(storage.begin(), storage.end(), pattern);
    }
    T* plane() { return storage.data() + GUARD; }
    std::vector<T> storage;
};

bool inside(const PlaneCase& c, std::size_t index) {
    const long offset = static_cast<long>(index) - GUARD;
    return offset >= 0 && offset < static_cast<long>(c.stride) * c.height && offset % c.stride < c.width;
}

template <class T>
void checkGuard(const PlaneCase& c, const GuardedPlane<T>& buffer, std::uint32_t guard, const char* what,
                SimdLevel level) {
    T pattern;
    std::memcpy(&pattern, &guard, sizeof pattern);
    for (std::size_t i = 0; i < buffer.storage.size(); ++i) {
        if (!inside(c, i) && std::memcmp(&buffer.storage[i], &pattern, sizeof pattern) != 0) {
            fail(std::string(simdLevelName(level)) + " wrote element " + std::to_string(static_cast<long>(i) - GUARD) +
                 " of the " + what + ", outside its plane");
        }
    }
}

template <class T>
void compare(const PlaneCase& c, const GuardedPlane<T>& expected, const GuardedPlane<T>& actual, const char* what,
             SimdLevel level) {
    for (std::size_t i = 0; i < expected.storage.size(); ++i) {
        if (std::memcmp(&expected.storage[i], &actual.storage[i], sizeof(T)) != 0) {
            const long offset = static_cast<long>(i) - GUARD;
            fail(std::string(simdLevelName(level)) + " differs from the portable path in the " + what + " at x " +
                 std::to_string(offset % c.stride) + ", y " + std::to_string(offset / c.stride) + " of a " +
                 std::to_string(c.width) + "x" + std::to_string(c.height) + " plane (stride " +
                 std::to_string(c.stride) + ", " + std::to_string(c.bits) + " bits, method " +
                 std::to_string(c.method) + ", nsteps " + std::to_string(c.nsteps) + ")");
        }
    }
}

// The frame's buffers at exactly their least sizes.
struct ExactWorkingSet {
    ExactWorkingSet(const PlaneCase& c)
        : ring(static_cast<std::size_t>(ROW_RING_ROWS * c.width)),
          ringStride(c.width),
          lines(3, std::vector<float>(static_cast<std::size_t>(std::max(c.width, c.height) + 2 * LINE_PAD))),
          tables(4, std::vector<int>(static_cast<std::size_t>(c.nsteps))) {}
    WorkingSet view(float* block) {
        return {.block = block,
                .ring = ring.data(),
                .ringStride = ringStride,
                .tempIn = lines[0].data(),
                .tempOut = lines[1].data(),
                .temp2 = lines[2].data(),
                .lowWidths = tables[0].data(),
                .highWidths = tables[1].data(),
                .lowHeights = tables[2].data(),
                .highHeights = tables[3].data()};
    }
    std::vector<float> ring;
    int ringStride;
    std::vector<std::vector<float>> lines;
    std::vector<std::vector<int>> tables;
};

// What a level made of the plane: the float plane (the source's copy, denoised in
// place by the portable level, written from the working plane by the others) or
// the stored samples, and the working plane.
struct Outcome {
    GuardedPlane<float> floats;
    GuardedPlane<std::uint16_t> words;
    GuardedPlane<std::uint8_t> bytes;
    GuardedPlane<float> block;
};

struct Source {
    GuardedPlane<float> floats;
    GuardedPlane<std::uint16_t> words;
    GuardedPlane<std::uint8_t> bytes;
};

Outcome runLevel(SimdLevel level, const PlaneCase& c, const Source& source, float low, float high) {
    const Kernels& kernels = kernelsFor(level);
    const DenoiseParameters parameters{FILTER_BANK_TAPS,
                                       c.threshold,
                                       c.percent,
                                       c.method,
                                       c.nsteps,
                                       &kernels};
    // The float plane starts as the frame's copy of the source; the others as guard.
    Outcome outcome{c.type == SampleType::Float ? source.floats : GuardedPlane<float>(c.stride, c.height, FLOAT_GUARD),
                    GuardedPlane<std::uint16_t>(c.stride, c.height, INTEGER_GUARD),
                    GuardedPlane<std::uint8_t>(c.stride, c.height, INTEGER_GUARD),
                    GuardedPlane<float>(c.stride, c.height, FLOAT_GUARD)};
    ExactWorkingSet set(c);
    const int peak = c.type == SampleType::Float ? 0 : (1 << c.bits) - 1;
    const auto sourcePlane = [](const auto& plane) { return plane.storage.data() + GUARD; };
    switch (c.type) {
        case SampleType::Float:
            denoiseFloatPlane(sourcePlane(source.floats), outcome.floats.plane(), c.stride, c.width, c.height, low, high,
                              parameters, set.view(outcome.block.plane()));
            break;
        case SampleType::Word:
            denoiseSamples(sourcePlane(source.words), outcome.words.plane(), c.stride, c.width, c.height, peak,
                           parameters, set.view(outcome.block.plane()));
            break;
        case SampleType::Byte:
            denoiseSamples(sourcePlane(source.bytes), outcome.bytes.plane(), c.stride, c.width, c.height, peak,
                           parameters, set.view(outcome.block.plane()));
            break;
    }
    checkGuard(c, outcome.floats, FLOAT_GUARD, "float plane", level);
    checkGuard(c, outcome.words, INTEGER_GUARD, "stored plane", level);
    checkGuard(c, outcome.bytes, INTEGER_GUARD, "stored plane", level);
    checkGuard(c, outcome.block, FLOAT_GUARD, "working plane", level);
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    const PlaneCase c = consumeCase(data);
    // A luma or RGB plane's bounds, or a chroma plane's.
    const bool chroma = data.ConsumeBool();
    const float low = chroma ? -0.5f : 0.0f;
    const float high = chroma ? 0.5f : 1.0f;
    Source source{GuardedPlane<float>(c.stride, c.height, FLOAT_GUARD),
                  GuardedPlane<std::uint16_t>(c.stride, c.height, INTEGER_GUARD),
                  GuardedPlane<std::uint8_t>(c.stride, c.height, INTEGER_GUARD)};
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const std::size_t at = static_cast<std::size_t>(GUARD + y * c.stride + x);
            if (c.type == SampleType::Float) {
                source.floats.storage[at] = consumeFloatSample(data);
            } else if (c.type == SampleType::Word) {
                source.words.storage[at] = data.ConsumeIntegral<std::uint16_t>();
            } else {
                source.bytes.storage[at] = data.ConsumeIntegral<std::uint8_t>();
            }
        }
    }
    const Source original = source;

    const Outcome portable = runLevel(SimdLevel::Portable, c, source, low, high);
    for (const SimdLevel level : SIMD_LEVELS) {
        if (level == SimdLevel::Portable || !simdLevelAvailable(level)) {
            continue;
        }
        const Outcome checked = runLevel(level, c, source, low, high);
        compare(c, portable.floats, checked.floats, "float plane", level);
        compare(c, portable.words, checked.words, "stored plane", level);
        compare(c, portable.bytes, checked.bytes, "stored plane", level);
        compare(c, original.floats, source.floats, "source plane", level);
        compare(c, original.words, source.words, "source plane", level);
        compare(c, original.bytes, source.bytes, "source plane", level);
    }
    return 0;
}
