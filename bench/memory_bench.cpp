// The machine's own memory bandwidth at 1, 2, 4, ... threads, beside which the
// clip's and the tool's scaling are read: each thread copies a buffer of its own,
// larger than the last-level cache, into another and back, as a frame's passes
// stream planes that do not stay in cache.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench_registry.h"

namespace hushlet::bench {

namespace {

constexpr std::size_t FULL_BUFFER_BYTES = std::size_t{32} << 20;
constexpr std::size_t BRIEF_BUFFER_BYTES = std::size_t{1} << 20;
// Copies each thread makes per iteration, there and back.
constexpr int ROUND_TRIPS = 4;

void copyThereAndBack(std::vector<char>& here, std::vector<char>& there) {
    for (int i = 0; i < ROUND_TRIPS; ++i) {
        std::memcpy(there.data(), here.data(), here.size());
        std::memcpy(here.data(), there.data(), here.size());
    }
}

}  // namespace

void registerMemoryBenchmarks(const RunOptions& options) {
    const std::size_t bytes = options.brief ? BRIEF_BUFFER_BYTES : FULL_BUFFER_BYTES;
    for (const int threads : threadCounts()) {
        const std::string name =
            "memory/copy-" + std::to_string(bytes >> 20) + "MB/threads:" + std::to_string(threads);
        auto* registered = benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
            const auto count = static_cast<std::size_t>(threads);
            std::vector<std::vector<char>> here(count, std::vector<char>(bytes, 1));
            std::vector<std::vector<char>> there(count, std::vector<char>(bytes, 2));
            for (auto _ : state) {
                std::vector<std::thread> copying;
                for (std::size_t t = 0; t < count; ++t) {
                    copying.emplace_back([&, t] { copyThereAndBack(here[t], there[t]); });
                }
                for (std::thread& thread : copying) {
                    thread.join();
                }
            }
            // Every byte copied is read once and written once.
            state.SetBytesProcessed(state.iterations() * 2 * 2 * ROUND_TRIPS * static_cast<std::int64_t>(bytes) *
                                    threads);
            state.counters["threads"] = threads;
        });
        registered->Unit(benchmark::kMillisecond)->UseRealTime();
        if (options.brief) {
            registered->Iterations(1);
        }
    }
}

}  // namespace hushlet::bench
