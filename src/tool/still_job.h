// Denoising a PNG or JPEG picture into a PNG or a JPEG, its metadata carried along.
#pragma once

#include "byte_input.h"
#include "denoise_graph.h"
#include "input_kind.h"
#include "tool_options.h"

namespace hushlet::tool {

// Whether this build reads and writes pictures; one without libpng and libjpeg
// takes YUV4MPEG2 only.
extern const bool STILL_PICTURES_SUPPORTED;

// kind is PNG or JPEG. Throws ToolError, FilterRefusal, UsageError.
void denoiseStill(ByteInput& input, InputKind kind, const ToolOptions& options, const HostSettings& settings);

}  // namespace hushlet::tool
