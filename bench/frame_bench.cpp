// Whole frames on one thread at every level, through the filter's own frame work
// as the plugin's frame callback runs it: each of the three formats as the single
// pass at the default settings (nsteps 6) and with nsteps 1, and as the shifted
// average with 1, 2 x 2 and 4 x 4 shifts, with and without the automatic threshold.
// x_single is each shifted run's time over the single pass's at the defaults;
// "working MB" is what a frame allocates at most at once, its working set.
#include <string>
#include <utility>

#include "allocation_count.h"
#include "bench_pictures.h"
#include "bench_registry.h"
#include "frame_pipeline.h"

namespace hushlet::bench {

namespace {

// By name: the single pass's two first, then the shifted average's.
const std::pair<const char*, BenchSettings> VARIANTS[] = {
    {"default", {}},
    {"nsteps1", {.nsteps = 1}},
    {"auto", {.shifts = 1, .automaticThreshold = true}},
    {"shifts1", {.shifts = 1}},
    {"shifts2", {.shifts = 2}},
    {"shifts2-auto", {.shifts = 2, .automaticThreshold = true}},
    {"shifts4", {.shifts = 4}},
};

}  // namespace

void registerFrameBenchmarks(const RunOptions& options) {
    for (const FrameFormat& format : frameFormats(options.brief)) {
        for (const auto& [variant, settings] : VARIANTS) {
            const std::string name = format.name + "/" + variant;
            registerPerLevel(options, "frame", name, [format, settings](benchmark::State& state, SimdLevel level) {
                const BenchFilter filter(format, settings, kernelsFor(level));
                const BenchFrame source = makeNoisyFrame(format);
                BenchFrame output = source;
                double samples = 0;
                for (const BenchPlane& plane : source.planes) {
                    samples += static_cast<double>(plane.width) * plane.height;
                }
                const bool isFloat = format.kind == SampleKind::Float;
                resetHeldPeak();
                for (auto _ : state) {
                    // The copy is the host's work (its frame copy), not the pipeline's.
                    if (isFloat) {
                        state.PauseTiming();
                        copyFrame(source, output);
                        state.ResumeTiming();
                    }
                    filter.denoise(source, output);
                    benchmark::ClobberMemory();
                }
                countSamples(state, samples);
                state.counters["working MB"] = static_cast<double>(heldPeakBytes()) / 1e6;
                state.counters["frames/s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
            });
        }
    }
}

}  // namespace hushlet::bench
