// hushlet_bench: every kernel and whole frames at every kernel level, and a whole
// clip through the embedded host at 1, 2, 4, ... threads.
//   hushlet_bench                  the full measurement
//   hushlet_bench --brief          one iteration of everything on quarter-size pictures (CI)
// Google Benchmark's own options apply, e.g. --benchmark_filter=frame/.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_registry.h"
#include "ratio_reporter.h"

int main(int argc, char** argv) {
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
    hushlet::bench::registerClipBenchmarks(options, HUSHLET_PLUGIN_PATH);
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) {
        return 1;
    }
    hushlet::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
