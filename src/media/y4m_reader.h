// Reads a YUV4MPEG2 stream: its header, then one frame at a time. Every error
// names the stream, the byte offset and, past the header, the frame number.
#pragma once

#include <span>
#include <string>

#include "byte_input.h"
#include "picture.h"
#include "y4m_header.h"

namespace hushlet::tool {

struct Y4mFrame {
    // What follows FRAME on its line, leading blank included, carried to the output.
    std::string parameters;
    Picture picture;
};

// Throws ToolError.
Y4mHeader readY4mHeader(ByteInput& input);

// Reads frame number frameNumber (for messages). False at the end of the stream
// when it ends cleanly between frames. Throws ToolError.
bool readY4mFrame(ByteInput& input, const Y4mHeader& header, int frameNumber, Y4mFrame& frame);

// The same straight into planes shaped as the header says (a plane of
// planeRowBytes by planeHeight each), keeping the FRAME parameters.
bool readY4mFrameInto(ByteInput& input, int frameNumber, std::string& parameters, std::span<const PlaneRows> planes);

// The same passing over the samples, for frames before a range and for counting.
bool skipY4mFrame(ByteInput& input, const Y4mHeader& header, int frameNumber);

}  // namespace hushlet::tool
