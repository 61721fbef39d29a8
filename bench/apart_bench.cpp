// The clip's frames without the host, at 1, 2, 4, ... threads: each thread runs
// the filter's frame work on frames of its own, copying the picture into a new
// source frame before each, as the clip's source does, with as many frames in
// flight. Nothing is shared but the filter instance and the picture read, so its
// scaling is what the machine gives this data flow, beside which the clip's is read.
#include <barrier>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "bench_pictures.h"
#include "bench_registry.h"
#include "frame_pipeline.h"
#include "kernels.h"
#include "simd_level.h"

namespace hushlet::bench {

namespace {

constexpr int FRAMES_IN_FLIGHT_PER_THREAD = 2;

// A thread's frames: as the host's kept plane memory, the same blocks frame
// after frame.
struct FramesOfAThread {
    std::vector<BenchFrame> sources;
    std::vector<BenchFrame> outputs;
};

void denoiseFramesApart(const BenchFilter& filter, const BenchFrame& picture, int frames, FramesOfAThread& own) {
    for (int n = 0; n < frames; ++n) {
        const auto slot = static_cast<std::size_t>(n % FRAMES_IN_FLIGHT_PER_THREAD);
        copyFrame(picture, own.sources[slot]);
        filter.denoise(own.sources[slot], own.outputs[slot]);
    }
}

}  // namespace

void registerApartBenchmarks(const RunOptions& options) {
    const FrameFormat format = frameFormats(options.brief)[0];
    for (const int threads : threadCounts()) {
        // As many frames a thread as the clip gives each worker.
        const int frames = options.brief ? 2 : 8;
        const std::string name = "apart/" + format.name + "/threads:" + std::to_string(threads);
        auto* registered = benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
            const BenchFilter filter(format, {}, kernelsFor(bestSimdLevel()));
            const BenchFrame picture = makeNoisyFrame(format);
            const std::vector<BenchFrame> inFlight(FRAMES_IN_FLIGHT_PER_THREAD, picture);
            std::vector<FramesOfAThread> own(static_cast<std::size_t>(threads), {inFlight, inFlight});
            // The threads start once and run each iteration's frames between two
            // barriers, so that an iteration times frames, not starting threads; the
            // benchmark's own thread only waits (its heap is not the workers' kind).
            std::barrier start(threads + 1);
            std::barrier done(threads + 1);
            bool stopping = false;
            std::vector<std::jthread> running;
            for (FramesOfAThread& mine : own) {
                running.emplace_back([&, frames, mine = &mine] {
                    for (;;) {
                        start.arrive_and_wait();
                        if (stopping) {
                            return;
                        }
                        denoiseFramesApart(filter, picture, frames, *mine);
                        done.arrive_and_wait();
                    }
                });
            }
            for (auto _ : state) {
                start.arrive_and_wait();
                done.arrive_and_wait();
            }
            stopping = true;
            start.arrive_and_wait();
            state.counters["frames/s"] =
                benchmark::Counter(frames * threads, benchmark::Counter::kIsIterationInvariantRate);
            state.counters["threads"] = threads;
        });
        registered->Unit(benchmark::kMillisecond)->UseRealTime();
        if (options.brief) {
            registered->Iterations(1);
        }
    }
}

}  // namespace hushlet::bench
