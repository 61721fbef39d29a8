// Whole frames on one thread at every level: each of the three formats at the
// default settings (nsteps 6) and with nsteps 1, through the pipelines' plane
// functions as frame production calls them.
#include <string>

#include "bench_pictures.h"
#include "bench_registry.h"
#include "frame_pipeline.h"

namespace hushlet::bench {

void registerFrameBenchmarks(const RunOptions& options) {
    for (const FrameFormat& format : frameFormats(options.brief)) {
        for (const int nsteps : {6, 1}) {
            const std::string name = format.name + "/" + (nsteps == 6 ? "default" : "nsteps1");
            registerPerLevel(options, "frame", name, [format, nsteps](benchmark::State& state, SimdLevel level) {
                const FilterSettings settings = defaultSettings(format, nsteps);
                const Kernels& kernels = kernelsFor(level);
                const BenchFrame source = makeNoisyFrame(format);
                BenchFrame output = source;
                double samples = 0;
                for (const BenchPlane& plane : source.planes) {
                    samples += static_cast<double>(plane.width) * plane.height;
                }
                const bool isFloat = format.kind == SampleKind::Float;
                for (auto _ : state) {
                    // The copy is the host's work (its frame copy), not the pipeline's.
                    if (isFloat) {
                        state.PauseTiming();
                        copyFrame(source, output);
                        state.ResumeTiming();
                    }
                    denoiseFrame(source, output, settings, kernels);
                    benchmark::ClobberMemory();
                }
                countSamples(state, samples);
                state.counters["frames/s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
            });
        }
    }
}

}  // namespace hushlet::bench
