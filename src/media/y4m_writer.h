// Writes a YUV4MPEG2 stream, repeating the input's header line and FRAME
// parameters as they stood.
#pragma once

#include <span>
#include <string>

#include "output_file.h"
#include "picture.h"
#include "y4m_header.h"

namespace hushlet::tool {

void writeY4mHeader(OutputFile& output, const Y4mHeader& header);
void writeY4mFrame(OutputFile& output, const std::string& parameters, const Picture& picture);
void writeY4mFrame(OutputFile& output, const std::string& parameters, std::span<const ConstPlaneRows> planes);

}  // namespace hushlet::tool
