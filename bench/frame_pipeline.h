// One frame through the frame pipelines' own code with a chosen kernel level, the
// way frame production runs it: the working set allocated and released around
// the frame, each plane loaded (integer) or copied (float, as the host's frame
// copy), denoised, and stored or clamped.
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

}  // namespace hushlet::bench
