/*
 * Reads a YUV4MPEG2 stream from a ByteInput: the header line once, then for each frame a FRAME
 * line followed by its samples. The frame functions return false when the stream ends cleanly
 * before a FRAME line, and throw ToolError with a byte offset when it breaks off later. They
 * differ in where the samples go: into a packed picture, into the caller's planes, or nowhere. All
 * share the input's position, so frames are taken in stream order.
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

// One line of the stream into line; false at a clean end. The messages name the
// line as `what`, after `prefix`.
bool readStreamLine(ByteInput& input, const std::string& prefix, const std::string& what, std::string& line) {
    // Taken before reading, since an overlong line is reported at its start but an unterminated
    // one where the input ends.
    const uint64_t start = input.offset();
    switch (input.readLine(line, MAX_LINE_BYTES)) {
    case ByteInput::LineStatus::LINE:
        return true;
    case ByteInput::LineStatus::END:
        return false;
    case ByteInput::LineStatus::TOO_LONG:
        failAt(input, start, prefix + "no end to " + what + " within " + std::to_string(MAX_LINE_BYTES) + " bytes");
    case ByteInput::LineStatus::UNTERMINATED:
        failAt(input, input.offset(), prefix + "the input ends inside " + what);
    }
    return false;
}

}  // namespace

Y4mHeader readY4mHeader(ByteInput& input) {
    const uint64_t start = input.offset();
    std::string line;
    if (!readStreamLine(input, "", "the stream header", line))
        failAt(input, start, "empty input");
    try {
        return parseY4mHeader(line);
    } catch (const Y4mSyntaxError& error) {
        // The parser counts from the start of the line, so the line's own position is added to
        // give an offset in the input.
        failAt(input, start + error.offset, error.what());
    }
}

namespace {

// The FRAME line; false at a clean end of the stream.
bool readFrameLine(ByteInput& input, const std::string& frameName, std::string& parameters) {
    const uint64_t start = input.offset();
    std::string line;
    if (!readStreamLine(input, frameName + ": ", "the FRAME line", line))
        return false;
    // FRAME must stand alone or be followed by a space: "FRAME Ip" passes, "FRAMES" does not.
    if (!line.starts_with(FRAME_MAGIC) || (line.size() > FRAME_MAGIC.size() && line[FRAME_MAGIC.size()] != ' '))
        failAt(input, start, frameName + ": expected a FRAME line");
    // The space stays in front, so "FRAME Ip" gives " Ip" and a bare FRAME gives an empty string.
    parameters = line.substr(FRAME_MAGIC.size());
    return true;
}

void checkComplete(const ByteInput& input, uint64_t samplesStart, size_t got, size_t expected,
                   const std::string& frameName) {
    if (got < expected)
        failAt(input, samplesStart + got,
               frameName + " is truncated: " + std::to_string(got) + " of its " + std::to_string(expected) +
                   " bytes of samples");
}

}  // namespace

bool readY4mFrame(ByteInput& input, const Y4mHeader& header, int frameNumber, Y4mFrame& frame) {
    const std::string frameName = "frame " + std::to_string(frameNumber);
    if (!readFrameLine(input, frameName, frame.parameters))
        return false;
    const size_t expected = pictureBytes(header.format, header.width, header.height);
    const uint64_t samplesStart = input.offset();
    frame.picture.format = header.format;
    frame.picture.width = header.width;
    frame.picture.height = header.height;
    frame.picture.samples.clear();
    checkComplete(input, samplesStart, input.readInto(frame.picture.samples, expected), expected, frameName);
    return true;
}

// When left is given and passOverRows returns a value, the samples are still to be read: the
// caller finishes the frame with readY4mSamplesLeft, which also makes the truncation check.
// Otherwise the planes are filled and checked here.
bool readY4mFrameInto(ByteInput& input, int frameNumber, std::string& parameters, std::span<const PlaneRows> planes,
                      std::optional<ByteInput::RowsLeft>* left) {
    const std::string frameName = "frame " + std::to_string(frameNumber);
    if (!readFrameLine(input, frameName, parameters))
        return false;
    if (left && (*left = input.passOverRows(planes)))
        return true;
    const uint64_t samplesStart = input.offset();
    checkComplete(input, samplesStart, input.readRows(planes), rowsBytes(planes), frameName);
    return true;
}

void readY4mSamplesLeft(const ByteInput& input, int frameNumber, std::span<const PlaneRows> planes,
                        const ByteInput::RowsLeft& left) {
    // Subtracting what was already filled recovers where the samples began: with offset 1000 and
    // filled 200 they start at 800, and a total of 500 bytes got puts the error at byte 1300.
    checkComplete(input, left.offset - left.filled, input.readRowsLeft(planes, left), rowsBytes(planes),
                  "frame " + std::to_string(frameNumber));
}

bool skipY4mFrame(ByteInput& input, const Y4mHeader& header, int frameNumber) {
    const std::string frameName = "frame " + std::to_string(frameNumber);
    std::string parameters;
    if (!readFrameLine(input, frameName, parameters))
        return false;
    const size_t expected = pictureBytes(header.format, header.width, header.height);
    const uint64_t samplesStart = input.offset();
    // A skipped frame is held to its full size too, so a truncated one still throws.
    checkComplete(input, samplesStart, input.skip(expected), expected, frameName);
    return true;
}

}  // namespace hushlet::tool
