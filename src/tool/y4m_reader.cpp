/*
 * Reads the stream header and then one frame at a time, turning malformed or cut-off input into a
 * ToolError that gives the input's name and a byte position. readY4mHeader must come first, since
 * its result tells readY4mFrame how many bytes of samples follow a FRAME line.
 */
#include "y4m_reader.h"

#include "tool_errors.h"

namespace hushlet::tool {

namespace {

// Generous for extension fields, small enough that garbage without a newline is
// caught at once.
constexpr size_t MAX_LINE_BYTES = 4096;
constexpr std::string_view FRAME_MAGIC = "FRAME";

[[noreturn]] void failAt(const ByteInput& input, uint64_t offset, const std::string& message) {
    throw ToolError(input.name() + ", byte " + std::to_string(offset) + ": " + message);
}

}  // namespace

Y4mHeader readY4mHeader(ByteInput& input) {
    const uint64_t start = input.offset();
    std::string line;
    switch (input.readLine(line, MAX_LINE_BYTES)) {
    case ByteInput::LineStatus::LINE:
        break;
    case ByteInput::LineStatus::END:
        // failAt does not return, so the failing cases need no break.
        failAt(input, start, "empty input");
    case ByteInput::LineStatus::TOO_LONG:
        failAt(input, start, "no end to the stream header within " + std::to_string(MAX_LINE_BYTES) + " bytes");
    case ByteInput::LineStatus::UNTERMINATED:
        failAt(input, input.offset(), "the input ends inside the stream header");
    }
    try {
        return parseY4mHeader(line);
    } catch (const Y4mSyntaxError& error) {
        // error.offset counts from the start of the line; adding start makes it a position in the
        // input.
        failAt(input, start + error.offset, error.what());
    }
}

bool readY4mFrame(ByteInput& input, const Y4mHeader& header, int frameNumber, Y4mFrame& frame) {
    const std::string frameName = "frame " + std::to_string(frameNumber);
    const uint64_t start = input.offset();
    std::string line;
    switch (input.readLine(line, MAX_LINE_BYTES)) {
    case ByteInput::LineStatus::LINE:
        break;
    case ByteInput::LineStatus::END:
        // An end right before a FRAME line is the normal end of the clip; one inside the line or
        // the samples throws.
        return false;
    case ByteInput::LineStatus::TOO_LONG:
        failAt(input, start, frameName + ": no end to the FRAME line within " + std::to_string(MAX_LINE_BYTES) + " bytes");
    case ByteInput::LineStatus::UNTERMINATED:
        failAt(input, input.offset(), frameName + ": the input ends inside the FRAME line");
    }
    // What follows FRAME must be nothing or a space: 'FRAMES' fails, while 'FRAME Ip' leaves ' Ip'
    // as the parameters, leading space kept.
    if (!line.starts_with(FRAME_MAGIC) || (line.size() > FRAME_MAGIC.size() && line[FRAME_MAGIC.size()] != ' '))
        failAt(input, start, frameName + ": expected a FRAME line");
    frame.parameters = line.substr(FRAME_MAGIC.size());

    const size_t expected = pictureBytes(header.format, header.width, header.height);
    const uint64_t samplesStart = input.offset();
    frame.picture.format = header.format;
    frame.picture.width = header.width;
    frame.picture.height = header.height;
    frame.picture.samples.clear();
    const size_t got = input.readInto(frame.picture.samples, expected);
    // With samples starting at byte 100 and 20 of 50 present, the error names byte 120, where the
    // input ran out.
    if (got < expected)
        failAt(input, samplesStart + got,
               frameName + " is truncated: " + std::to_string(got) + " of its " + std::to_string(expected) +
                   " bytes of samples");
    return true;
}

}  // namespace hushlet::tool
