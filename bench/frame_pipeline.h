// One frame through the filter's own frame work with a chosen kernel level, the
// way the plugin's frame callback runs it: the working set allocated and released
// around the frame, each plane denoised from the source into the output (for
// float clips the output must already be the host's copy of the source).
#pragma once

#include "bench_pictures.h"
#include "filter_instance.h"
#include "kernels.h"

namespace hushlet::bench {

// What a benchmark varies of the filter's defaults (threshold 2, garrote, percent 85).
struct BenchSettings {
    int nsteps = 6;
    int shifts = 0;  // 0: the single pass, hl.Hushlet; else hl.HushletTI with these shifts
    bool automaticThreshold = false;
};

// An instance for this format, with the kernels of one level.
class BenchFilter {
public:
    BenchFilter(const FrameFormat& format, const BenchSettings& settings, const Kernels& kernels);
    ~BenchFilter();
    BenchFilter(const BenchFilter&) = delete;
    BenchFilter& operator=(const BenchFilter&) = delete;

    void denoise(const BenchFrame& source, BenchFrame& output) const;

private:
    FilterInstance instance_{};
    bool shifted_;
};

// The host's copy of a float source frame, which the float pipeline works in.
void copyFrame(const BenchFrame& source, BenchFrame& output);

}  // namespace hushlet::bench
