// The single pass over one frame, as the host's frame callback asks for it: the
// working set allocated, each selected plane denoised by the pipeline of the
// clip's sample type (float planes in the output, which is a copy of the source;
// integer planes loaded into the float working plane and stored rounded and
// clamped into the output), and the working set released, on every path.
#pragma once

#include "filter_instance.h"
#include "frame_view.h"

namespace hushlet {

// Returns null, else the message (after the filter's name) of what failed.
const char* denoiseFrame(const FilterInstance& filter, const FrameView& frame);

}  // namespace hushlet
