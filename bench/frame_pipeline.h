// One frame through the frame pipelines' own code with a chosen kernel level, the
// way frame production runs it: the working set allocated and released around
// the frame, each plane denoised from the source into the output (for float
// clips the output must already be the host's copy of the source).
#pragma once

#include "bench_pictures.h"
#include "filter_settings.h"
#include "kernels.h"

namespace hushlet::bench {

// The settings creation derives from the defaults (threshold 2, garrote, percent
// 85) and nsteps for this format.
FilterSettings defaultSettings(const FrameFormat& format, int nsteps);

void denoiseFrame(const BenchFrame& source, BenchFrame& output, const FilterSettings& settings,
                  const Kernels& kernels);

// The host's copy of a float source frame, which the float pipeline works in.
void copyFrame(const BenchFrame& source, BenchFrame& output);

}  // namespace hushlet::bench
