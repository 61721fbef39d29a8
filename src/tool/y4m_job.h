// Denoising a YUV4MPEG2 clip: the input's header and FRAME parameters carried
// to the output, frames outside the asked range skipped.
#pragma once

#include "byte_input.h"
#include "denoise_graph.h"
#include "tool_options.h"

namespace hushlet::tool {

// Throws ToolError, FilterRefusal.
void denoiseY4m(ByteInput& input, const ToolOptions& options, const HostSettings& settings);

}  // namespace hushlet::tool
