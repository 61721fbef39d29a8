#include "bench_registry.h"

namespace hushlet::bench {

void registerPerLevel(const RunOptions& options, const std::string& group, const std::string& name,
                      const LevelBenchmark& run) {
    for (const SimdLevel level : SIMD_LEVELS) {
        if (!simdLevelAvailable(level)) {
            continue;
        }
        const std::string fullName = group + "/" + name + "/" + simdLevelName(level);
        auto* registered = benchmark::RegisterBenchmark(fullName.c_str(), [run, level](benchmark::State& state) {
            run(state, level);
        });
        registered->Unit(benchmark::kMillisecond)->UseRealTime();
        if (options.brief) {
            registered->Iterations(1);
        }
    }
}

void countSamples(benchmark::State& state, double samples) {
    state.counters["Msamples/s"] =
        benchmark::Counter(samples / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace hushlet::bench
