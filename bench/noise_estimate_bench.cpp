// The noise estimate alone on each integer format's three planes, as the
// automatic threshold runs it: every row counted for clipping as it is loaded,
// then the blocks of the decomposed plane read. The decomposition is not timed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "band_gains.h"
#include "bench_pictures.h"
#include "bench_registry.h"
#include "filter_bank.h"
#include "kernels.h"
#include "line_buffer.h"
#include "noise_estimate.h"
#include "plane_transform.h"

namespace hushlet::bench {

namespace {

constexpr int LEVELS = 6;  // the filter's default nsteps

// Both sample vectors are packed at width times height without row padding, so width doubles as
// the stride in the calls below. The scratch starts out empty and is allocated only once the
// planes sit in their final vector.
struct EstimatedPlane {
    int width;
    int height;
    std::vector<float> samples;     // as loaded
    std::vector<float> decomposed;  // as the estimate reads it
    NoiseScratch scratch;
};

// Goes row by row because the source stride includes padding that the result leaves out. Samples
// are converted but not scaled: an 8-bit 200 becomes 200.0f, so clipping can be tested against the
// integer maximum.
template <class Sample>
std::vector<float> floatSamples(const BenchPlane& plane) {
    std::vector<float> samples(static_cast<std::size_t>(plane.width) * static_cast<std::size_t>(plane.height));
    for (int y = 0; y < plane.height; ++y) {
        const Sample* row = plane.samples<Sample>() + static_cast<std::ptrdiff_t>(y) * plane.stride;
        std::copy_n(row, plane.width, samples.begin() + static_cast<std::ptrdiff_t>(y) * plane.width);
    }
    return samples;
}

// Any kind but Byte is read as 16-bit samples, so a float plane must not be passed in.
EstimatedPlane estimatedPlane(const BenchPlane& plane, SampleKind kind) {
    EstimatedPlane estimated{plane.width, plane.height,
                             kind == SampleKind::Byte ? floatSamples<std::uint8_t>(plane)
                                                      : floatSamples<std::uint16_t>(plane),
                             {}, {}};
    // The decomposition works in place, so it gets a copy and the loaded samples stay intact for
    // the clipping count.
    estimated.decomposed = estimated.samples;
    // Sized by the longer side, so that one pair of buffers is long enough for rows and columns
    // alike: a 1920x1080 plane gets 1920 floats plus LINE_PAD twice.
    std::vector<float> tempIn(static_cast<std::size_t>(std::max(plane.width, plane.height)) + 2 * LINE_PAD);
    std::vector<float> tempOut(tempIn.size());
    decomposePlane(estimated.decomposed.data(), plane.width, plane.width, plane.height, LEVELS, tempIn.data(),
                   tempOut.data(), FILTER_BANK_TAPS);
    return estimated;
}

// Every row of the three planes counted, then each plane's blocks read, per iteration.
void runEstimate(benchmark::State& state, const FrameFormat& format, const ThresholdKernels& kernels) {
    const BenchFrame frame = makeNoisyFrame(format);
    std::vector<EstimatedPlane> planes;
    for (const BenchPlane& plane : frame.planes) {
        planes.push_back(estimatedPlane(plane, format.kind));
    }
    BandGains gains{};
    if (const char* message = computeBandGains(LEVELS, gains)) {
        state.SkipWithError(message);
        return;
    }
    // Allocated ahead of the timing loop, so that no iteration pays for it.
    for (EstimatedPlane& plane : planes) {
        if (const char* message = allocateNoiseScratch(plane.width, plane.height, plane.scratch)) {
            state.SkipWithError(message);
            return;
        }
    }
    // The largest sample value of the format: 255 at 8 bits, 1023 at 10.
    const auto high = static_cast<float>((1 << format.bitsPerSample) - 1);
    double sum = 0;
    for (auto _ : state) {
        for (const EstimatedPlane& plane : planes) {
            // The scratch is reused by every iteration, so each pass over a plane starts its
            // blocks anew before the first row is counted.
            startNoiseBlocks(plane.width, plane.height, plane.scratch);
            for (int y = 0; y < plane.height; ++y) {
                countClippedSamples(kernels, plane.samples.data() + static_cast<std::ptrdiff_t>(y) * plane.width,
                                    plane.width, plane.height, y, 0.0f, high, plane.scratch);
            }
            sum += estimateNoise(kernels, plane.decomposed.data(), plane.width, plane.width, plane.height, gains,
                                 plane.scratch);
        }
    }
    // Using the sum keeps the compiler from dropping the estimates as unused work.
    benchmark::DoNotOptimize(sum);
    for (EstimatedPlane& plane : planes) {
        releaseNoiseScratch(plane.scratch);
    }
}

}  // namespace

void registerNoiseEstimateBenchmarks(const RunOptions& options) {
    for (const FrameFormat& format : frameFormats(options.brief)) {
        if (format.kind == SampleKind::Float) {
            continue;
        }
        // The format is captured by value because the benchmark runs after this loop and its list
        // of formats are gone.
        registerPerLevel(options, "estimate", format.name, [format](benchmark::State& state, SimdLevel level) {
            runEstimate(state, format, *kernelsFor(level).threshold);
        });
    }
}

}  // namespace hushlet::bench
