#include "y4m_job.h"

#include <algorithm>
#include <deque>

#include "output_file.h"
#include "parallel_denoise.h"
#include "progress_meter.h"
#include "tool_errors.h"
#include "y4m_reader.h"
#include "y4m_writer.h"

namespace hushlet::tool {

namespace {

// The host holds chroma planes of exactly width >> subSamplingW samples.
void checkHostCanHold(const ByteInput& input, const Y4mHeader& header) {
    const int stepW = 1 << header.format.subSamplingW;
    const int stepH = 1 << header.format.subSamplingH;
    if (header.width % stepW != 0)
        throw ToolError(input.name() + ": a width of " + std::to_string(header.width) +
                        " is not a whole number of chroma samples (a multiple of " + std::to_string(stepW) + ")");
    if (header.height % stepH != 0)
        throw ToolError(input.name() + ": a height of " + std::to_string(header.height) +
                        " is not a whole number of chroma samples (a multiple of " + std::to_string(stepH) + ")");
}

// From a regular file's size, taking the FRAME lines to carry no parameters.
std::optional<int> estimateFrameCount(const ByteInput& input, const Y4mHeader& header, const FrameRange& range) {
    if (!input.fileSize())
        return std::nullopt;
    const uint64_t frameBytes = pictureBytes(header.format, header.width, header.height) + 6;
    const uint64_t inFile = (*input.fileSize() - input.offset()) / frameBytes;
    const uint64_t end = std::min<uint64_t>(inFile, static_cast<uint64_t>(range.end));
    return end > static_cast<uint64_t>(range.first) ? static_cast<int>(end - static_cast<uint64_t>(range.first)) : 0;
}

}  // namespace

void denoiseY4m(ByteInput& input, const ToolOptions& options, const HostSettings& settings) {
    const Y4mHeader header = readY4mHeader(input);
    checkHostCanHold(input, header);
    OutputFile output(options.output);
    writeY4mHeader(output, header);

    const FrameRange range = options.frames;
    ClipShape shape;
    shape.format = header.format;
    shape.width = header.width;
    shape.height = header.height;
    shape.fpsNum = header.fpsNum;
    shape.fpsDen = header.fpsDen;
    shape.numFrames = range.end;

    int nextFrame = 0;
    Y4mFrame frame;
    std::deque<std::string> parameters;  // of the frames in flight, oldest first
    const PictureSource next = [&](Picture& picture) {
        for (; nextFrame < range.first; ++nextFrame) {
            if (!readY4mFrame(input, header, nextFrame, frame))
                return false;
        }
        if (nextFrame >= range.end || !readY4mFrame(input, header, nextFrame, frame))
            return false;
        ++nextFrame;
        parameters.push_back(std::move(frame.parameters));
        picture = std::move(frame.picture);
        return true;
    };
    const PictureSink deliver = [&](int frameNumber, Picture&& picture) {
        try {
            writeY4mFrame(output, parameters.front(), picture);
        } catch (const ToolError& error) {
            throw ToolError("frame " + std::to_string(frameNumber) + ": " + error.what());
        }
        parameters.pop_front();
    };
    {
        ProgressMeter progress(!options.quiet && stderrIsTerminal(), estimateFrameCount(input, header, range));
        denoisePictures(shape, range.first, settings, next, deliver, progress);
    }
    output.commit();
}

}  // namespace hushlet::tool
