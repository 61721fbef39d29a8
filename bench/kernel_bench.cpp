// Each kernel on a 1920x1080 plane at every level: the four plane passes of one
// transform level, the three shrinkage rules, and the integer load and store.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench_pictures.h"
#include "bench_registry.h"
#include "filter_bank.h"
#include "kernels.h"
#include "sample_kernels.h"
#include "working_set.h"

namespace hushlet::bench {

namespace {

// The plane size of a kernel case; name() supplies the part of the benchmark name that reads
// 1920x1080.
struct PlaneSize {
    int width;
    int height;
    std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

// Runs work on a fresh copy of the scene each iteration; the copy is not timed.
template <class Work>
void runOnFreshPlane(benchmark::State& state, const PlaneSize& size, const Work& work) {
    // The scene is kept as an untouched reference, because work may overwrite the plane it is
    // given. Without the restoring copy, a second iteration would start from the first one's
    // result, and a shrinkage rule would be timed on coefficients that it had already shrunk.
    const BenchPlane scene = makeNoisyFloatPlane(size.width, size.height);
    BenchPlane plane = scene;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(plane.bytes.data(), scene.bytes.data(), scene.bytes.size());
        state.ResumeTiming();
        work(plane.samples<float>(), plane.stride);
        // Makes the compiler treat memory as read and written here, so that it cannot drop the
        // kernel's stores as unused.
        benchmark::ClobberMemory();
    }
    // Counts picture samples without the row padding: 1920x1080 is 2,073,600 per iteration.
    countSamples(state, static_cast<double>(size.width) * size.height);
}

void registerPasses(const RunOptions& options, const PlaneSize& size) {
    struct Pass {
        const char* name;
        // A pointer to a member lets one closure serve all four passes: the pass is fixed at
        // registration, and the table it is read from is chosen by level when the benchmark runs.
        PlanePass WaveletKernels::*member;
    };
    // Each pass is timed alone on the restored scene, so the synthesis passes do not work on the
    // output of the analysis passes.
    for (const Pass pass : {Pass{"analyzeRows", &WaveletKernels::analyzeRows},
                            Pass{"analyzeColumns", &WaveletKernels::analyzeColumns},
                            Pass{"synthesizeColumns", &WaveletKernels::synthesizeColumns},
                            Pass{"synthesizeRows", &WaveletKernels::synthesizeRows}}) {
        registerPerLevel(options, "kernel", std::string(pass.name) + "/" + size.name(),
                         [size, pass](benchmark::State& state, SimdLevel level) {
                             const Kernels& kernels = kernelsFor(level);
                             // The length is asked for with both width and height, so the same
                             // buffers serve row passes and column passes. They are allocated
                             // before the measured loop and reused by every iteration.
                             const std::size_t lineFloats = lineBufferFloats(size.width, size.height);
                             std::vector<float> tempIn(lineFloats), tempOut(lineFloats), temp2(lineFloats);
                             const TransformBuffers buffers{tempIn.data(), tempOut.data(), temp2.data()};
                             runOnFreshPlane(state, size, [&](float* plane, int stride) {
                                 (kernels.wavelet->*pass.member)(plane, stride, size.width, size.height, buffers,
                                                                 FILTER_BANK_TAPS);
                             });
                         });
    }
}

void registerShrinkRules(const RunOptions& options, const PlaneSize& size) {
    // The filter's default threshold and percentage, applied to a plane whose samples run from 0
    // to 255.
    const float threshold = 2.0f;
    const float percent = 85.0f;
    registerPerLevel(options, "kernel", "shrinkHard/" + size.name(), [=](benchmark::State& state, SimdLevel level) {
        const ShrinkKernels& rules = *kernelsFor(level).shrink;
        runOnFreshPlane(state, size, [&](float* plane, int stride) {
            rules.hard(plane, stride, size.width, size.height, threshold, percent);
        });
    });
    registerPerLevel(options, "kernel", "shrinkSoft/" + size.name(), [=](benchmark::State& state, SimdLevel level) {
        const ShrinkKernels& rules = *kernelsFor(level).shrink;
        runOnFreshPlane(state, size, [&](float* plane, int stride) {
            // The soft rule takes one argument more than the other two, so the three rules are
            // registered one by one, not through a shared member pointer as the passes are.
            rules.soft(plane, stride, size.width, size.height, 6, threshold, percent);
        });
    });
    registerPerLevel(options, "kernel", "shrinkGarrote/" + size.name(),
                     [=](benchmark::State& state, SimdLevel level) {
                         const ShrinkKernels& rules = *kernelsFor(level).shrink;
                         runOnFreshPlane(state, size, [&](float* plane, int stride) {
                             rules.garrote(plane, stride, size.width, size.height, threshold, percent);
                         });
                     });
}

// Sample sets the storage type, bits only forms the names, such as load8 and store16, and peak is
// the highest sample value.
template <class Sample>
void registerLoadStore(const RunOptions& options, const PlaneSize& size, const std::string& bits, int peak) {
    registerPerLevel(options, "kernel", "load" + bits + "/" + size.name(),
                     [=](benchmark::State& state, SimdLevel level) {
                         const SampleKernels& samples = *kernelsFor(level).samples;
                         // A flat picture at a third of the peak, 85 for 255 and 341 for 1023. Its
                         // rows have no padding, so the width is also passed as the stride.
                         const std::vector<Sample> source(static_cast<std::size_t>(size.width) * size.height,
                                                          static_cast<Sample>(peak / 3));
                         std::vector<float> block(source.size());
                         for (auto _ : state) {
                             loadPlane(samples, source.data(), size.width, size.width, size.height, block.data());
                             benchmark::ClobberMemory();
                         }
                         countSamples(state, static_cast<double>(source.size()));
                     });
    registerPerLevel(options, "kernel", "store" + bits + "/" + size.name(),
                     [=](benchmark::State& state, SimdLevel level) {
                         const SampleKernels& samples = *kernelsFor(level).samples;
                         const BenchPlane scene = makeNoisyFloatPlane(size.width, size.height);
                         // The stride counts samples, not bytes, so the float plane's stride can
                         // size a buffer of either integer type.
                         std::vector<Sample> destination(static_cast<std::size_t>(scene.stride) * size.height);
                         for (auto _ : state) {
                             // The scene is const and only read, so iterations need no fresh copy
                             // and the timer is not paused.
                             storePlane(samples, scene.samples<float>(), scene.stride, size.width, size.height, peak,
                                        destination.data());
                             benchmark::ClobberMemory();
                         }
                         countSamples(state, static_cast<double>(size.width) * size.height);
                     });
}

}  // namespace

void registerKernelBenchmarks(const RunOptions& options) {
    // The brief size is a quarter of each side and so a sixteenth of the samples: 129,600 in place
    // of 2,073,600.
    const PlaneSize size = options.brief ? PlaneSize{480, 270} : PlaneSize{1920, 1080};
    registerPasses(options, size);
    registerShrinkRules(options, size);
    registerLoadStore<std::uint8_t>(options, size, "8", 255);
    // The 16 is the storage width; the samples are 10-bit, hence the peak of 1023.
    registerLoadStore<std::uint16_t>(options, size, "16", 1023);
}

}  // namespace hushlet::bench
