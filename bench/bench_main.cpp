// hushlet_bench: every kernel and whole frames at every kernel level, a whole
// clip through the embedded host, the tool end to end and the machine's memory
// bandwidth at 1, 2, 4, ... threads.
// The process keeps large blocks in its heap, on large pages, as the tool's does,
// so that a frame's working set is not mapped afresh for every frame.
//   hushlet_bench                  the full measurement
//   hushlet_bench --brief          one iteration of everything on quarter-size pictures (CI)
// Google Benchmark's own options apply, e.g. --benchmark_filter=frame/.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "allocator_settings.h"
#include "bench_registry.h"
#include "ratio_reporter.h"

int main(int argc, char** argv) {
    hushlet::tool::restartWithLargePageHeaps(argv);
    hushlet::tool::keepLargeBlocksInHeap();
    hushlet::bench::RunOptions options;
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--brief") == 0) {
            options.brief = true;
        } else {
            arguments.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(arguments.size());

    hushlet::bench::registerKernelBenchmarks(options);
    hushlet::bench::registerFrameBenchmarks(options);
    hushlet::bench::registerNoiseEstimateBenchmarks(options);
    hushlet::bench::registerApartBenchmarks(options);
    hushlet::bench::registerClipBenchmarks(options, HUSHLET_PLUGIN_PATH);
    hushlet::bench::registerToolBenchmarks(options, HUSHLET_PLUGIN_PATH);
    hushlet::bench::registerMemoryBenchmarks(options);
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) {
        return 1;
    }
    hushlet::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
