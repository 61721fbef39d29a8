/*
 * Puts benchmarks into the library's list, to run later, and supplies the helpers that the groups
 * share.
 */
#include "bench_registry.h"

#include <thread>

namespace hushlet::bench {

void registerPerLevel(const RunOptions& options, const std::string& group, const std::string& name,
                      const LevelBenchmark& run) {
    for (const SimdLevel level : SIMD_LEVELS) {
        if (!simdLevelAvailable(level)) {
            continue;
        }
        const std::string fullName = group + "/" + name + "/" + simdLevelName(level);
        // The closure runs after this function has returned, so it holds its own copies of run and
        // level.
        auto* registered = benchmark::RegisterBenchmark(fullName.c_str(), [run, level](benchmark::State& state) {
            run(state, level);
        });
        registered->Unit(benchmark::kMillisecond)->UseRealTime();
        if (options.brief) {
            registered->Iterations(1);
        }
    }
}

std::vector<int> threadCounts() {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    std::vector<int> counts;
    // The powers of two stop below cores, which is then added once: 6 cores give 1, 2, 4, 6. An
    // unknown core count, reported as 0, gives just 1.
    for (int n = 1; n < cores; n *= 2) {
        counts.push_back(n);
    }
    counts.push_back(cores > 0 ? cores : 1);
    return counts;
}

void countSamples(benchmark::State& state, double samples) {
    state.counters["Msamples/s"] =
        benchmark::Counter(samples / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace hushlet::bench
