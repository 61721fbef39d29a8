// Denoising a YUV4MPEG2 clip: the input's header and FRAME parameters carried
// to the output, frames outside the asked range skipped, and a word when the
// range runs past the end of the clip.
#pragma once

#include "byte_input.h"
#include "denoise_graph.h"
#include "tool_options.h"

namespace hushlet::tool {

// Passes over the whole clip, checking its FRAME lines and that no frame is cut
// short; seeks past the samples in a regular file. Throws ToolError.
int countY4mFrames(ByteInput& input);

// Throws ToolError, FilterRefusal, UsageError.
void denoiseY4m(ByteInput& input, const ToolOptions& options, const HostSettings& settings);

}  // namespace hushlet::tool
