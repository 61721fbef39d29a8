// Reads a YUV4MPEG2 stream: its header, then one frame at a time. Every error
// names the stream, the byte offset and, past the header, the frame number.
#pragma once

#include <optional>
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
// With left, where the input can be read by position, it reads only the FRAME
// line and what is buffered, and *left says where the rest of the samples lie,
// for readY4mSamplesLeft; otherwise *left is none and the frame read whole.
bool readY4mFrameInto(ByteInput& input, int frameNumber, std::string& parameters, std::span<const PlaneRows> planes,
                      std::optional<ByteInput::RowsLeft>* left = nullptr);

// Fills what readY4mFrameInto left of frame frameNumber's samples, from any
// thread while the input reads on. Throws ToolError.
void readY4mSamplesLeft(const ByteInput& input, int frameNumber, std::span<const PlaneRows> planes,
                        const ByteInput::RowsLeft& left);

// The same passing over the samples, for frames before a range and for counting.
bool skipY4mFrame(ByteInput& input, const Y4mHeader& header, int frameNumber);

}  // namespace hushlet::tool
