// The still-picture job of a build without libpng and libjpeg (HUSHLET_PICTURES
// off): it refuses the picture, saying why.
#include "still_job.h"
#include "tool_errors.h"

namespace hushlet::tool {

const bool STILL_PICTURES_SUPPORTED = false;

void denoiseStill(ByteInput& input, InputKind kind, const ToolOptions& /*options*/,
                  const HostSettings& /*settings*/) {
    throw ToolError(input.name() + (kind == InputKind::PNG ? ": a PNG picture" : ": a JPEG picture") +
                    ", but this build of hushlet reads and writes YUV4MPEG2 only (it was built without libpng and "
                    "libjpeg)");
}

}  // namespace hushlet::tool
