// How the benchmarks are named and registered: each case once per available
// kernel level, portable first, named group/case/level so that the reporter can
// put each beside its portable run.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "simd_level.h"

namespace hushlet::bench {

struct RunOptions {
    bool brief = false;  // one iteration each, quarter-size pictures, a short clip
};

using LevelBenchmark = std::function<void(benchmark::State&, SimdLevel)>;

// Registers group/name/level for every available level; returns nothing, the
// library owns the registrations.
void registerPerLevel(const RunOptions& options, const std::string& group, const std::string& name,
                      const LevelBenchmark& run);

// 1, 2, 4, ... up to the number of hardware threads, which comes last.
std::vector<int> threadCounts();

// Sets the megasamples-per-second counter of a run that handles samples per iteration.
void countSamples(benchmark::State& state, double samples);

void registerKernelBenchmarks(const RunOptions& options);
void registerFrameBenchmarks(const RunOptions& options);
void registerNoiseEstimateBenchmarks(const RunOptions& options);
void registerApartBenchmarks(const RunOptions& options);
void registerClipBenchmarks(const RunOptions& options, const std::string& pluginPath);
void registerToolBenchmarks(const RunOptions& options, const std::string& pluginPath);
void registerMemoryBenchmarks(const RunOptions& options);

}  // namespace hushlet::bench
