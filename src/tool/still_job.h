// Denoising a PNG or JPEG picture into a PNG.
#pragma once

#include "byte_input.h"
#include "denoise_graph.h"
#include "input_kind.h"
#include "tool_options.h"

namespace hushlet::tool {

// kind is PNG or JPEG. Throws ToolError, FilterRefusal, UsageError.
void denoiseStill(ByteInput& input, InputKind kind, const ToolOptions& options, const HostSettings& settings);

}  // namespace hushlet::tool
