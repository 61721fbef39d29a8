/*
 * Turns one YUV4MPEG2 clip into another by giving denoiseFrames two callbacks: fill reads frames
 * from the input, take writes finished ones to the output. The text of each FRAME line bypasses
 * the filter in a map keyed by frame number, which both callbacks reach under a mutex. The header
 * is checked before the output is opened, and the output is committed after the last range check,
 * so an exception on the way leaves it uncommitted.
 */
#include "y4m_job.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "output_file.h"
#include "parallel_denoise.h"
#include "pixel_budget.h"
#include "progress_meter.h"
#include "tool_errors.h"
#include "tool_system.h"
#include "y4m_reader.h"
#include "y4m_writer.h"

namespace hushlet::tool {

namespace {

// The host holds chroma planes of exactly width >> subSamplingW samples.
void checkHostCanHold(const ByteInput& input, const Y4mHeader& header) {
    // With a shift of 1 the step is 2, so a width of 641 leaves a remainder of 1 and is refused; a
    // shift of 0 gives step 1, which accepts every size.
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
    // The 6 bytes are the word FRAME and its newline.
    const uint64_t frameBytes = pictureBytes(header.format, header.width, header.height) + 6;
    // The header must have been read already, so that offset() excludes it; the division drops a
    // frame cut short at the end.
    const uint64_t inFile = (*input.fileSize() - input.offset()) / frameBytes;
    const uint64_t end = std::min<uint64_t>(inFile, static_cast<uint64_t>(range.end));
    // With 100 frames in the file, 10:50 gives 40 and an open range from 10 gives 90. The
    // comparison keeps the unsigned subtraction from wrapping when the range starts past the end.
    return end > static_cast<uint64_t>(range.first) ? static_cast<int>(end - static_cast<uint64_t>(range.first)) : 0;
}

std::string describeRange(const FrameRange& range) {
    return std::to_string(range.first) + ":" + (range.end == INT_MAX ? "" : std::to_string(range.end));
}

// A range that starts past the end has nothing to give, which the user should
// hear as a failure; one that only ends past it gives what there is, with a word.
void checkRangeAgainstLength(const ByteInput& input, const FrameRange& range, std::optional<int> length) {
    if (!length)
        return;
    const std::string frames = std::to_string(*length) + (*length == 1 ? " frame" : " frames");
    // Frames count from 0, so a clip of 10 refuses a start of 10. A start of 0 passes even for an
    // empty clip.
    if (range.first > 0 && range.first >= *length)
        throw ToolError(input.name() + ": --frames " + describeRange(range) +
                        " starts past the end of the clip, which has " + frames);
    if (range.end != INT_MAX && range.end > *length)
        std::fprintf(stderr, "hushlet: warning: --frames %s runs past the end of %s, which has %s\n",
                     describeRange(range).c_str(), input.name().c_str(), frames.c_str());
}

}  // namespace

int countY4mFrames(ByteInput& input) {
    const Y4mHeader header = readY4mHeader(input);
    int count = 0;
    while (skipY4mFrame(input, header, count))
        ++count;
    return count;
}

void denoiseY4m(ByteInput& input, const ToolOptions& options, const HostSettings& settings) {
    if (options.format || options.quality)
        throw UsageError("--format and --quality apply to pictures; a clip is written as YUV4MPEG2");
    const Y4mHeader header = readY4mHeader(input);
    checkHostCanHold(input, header);
    checkPixelBudget(input.name(), static_cast<uint64_t>(header.width), static_cast<uint64_t>(header.height),
                     options.maxPixels);
    OutputFile output(options.output);
    writeY4mHeader(output, header);

    const FrameRange range = options.frames;
    ClipShape shape;
    shape.format = header.format;
    shape.width = header.width;
    shape.height = header.height;
    shape.fpsNum = header.fpsNum;
    shape.fpsDen = header.fpsDen;
    // The clip's length is not known yet, so this is only an upper bound, INT_MAX for an open
    // range; fill returns false where the frames really end.
    shape.numFrames = range.end;

    // Neither nextFrame nor length is guarded by the mutex: fill ignores the number it is given
    // and reads sequentially, so its calls must not overlap.
    int nextFrame = 0;
    std::optional<int> length;  // known once the clip ends before the range does
    std::mutex parametersMutex;
    std::map<int, std::string> parameters;  // of the frames in flight
    const FrameFiller fill = [&](int, std::span<const PlaneRows> planes, SamplesLeft& left) {
        std::string frameParameters;
        const auto noteEnd = [&](bool more) {
            // Failing to get frame 7 means frames 0 to 6 exist, so nextFrame is the length.
            if (!more)
                length = nextFrame;
            return more;
        };
        for (; nextFrame < range.first; ++nextFrame) {
            if (!noteEnd(skipY4mFrame(input, header, nextFrame)))
                return false;
        }
        std::optional<ByteInput::RowsLeft> rest;
        // The range is tested first, so nothing is read beyond it and length stays unset when the
        // range ends before the clip does.
        if (nextFrame >= range.end || !noteEnd(readY4mFrameInto(input, nextFrame, frameParameters, planes, &rest)))
            return false;
        // The callback can outlive this call, so it copies the frame number, which is about to
        // advance, and the local rest.
        if (rest)
            left = [&input, n = nextFrame, rest = *rest](std::span<const PlaneRows> rows) {
                readY4mSamplesLeft(input, n, rows, rest);
            };
        const std::lock_guard lock(parametersMutex);
        parameters[nextFrame++] = std::move(frameParameters);
        return true;
    };
    const FrameTaker take = [&](int frameNumber, std::span<const ConstPlaneRows> planes) {
        std::string frameParameters;
        {
            // The lock covers the map alone, so fill need not wait while a frame is written. The
            // lookup relies on fill having stored the entry before returning, and on each frame
            // being taken once.
            const std::lock_guard lock(parametersMutex);
            const auto found = parameters.find(frameNumber);
            frameParameters = std::move(found->second);
            parameters.erase(found);
        }
        try {
            writeY4mFrame(output, frameParameters, planes);
        } catch (const ToolError& error) {
            throw ToolError("frame " + std::to_string(frameNumber) + ": " + error.what());
        }
    };
    {
        // The inner block destroys the meter before the range check below may print its warning to
        // stderr.
        ProgressMeter progress(!options.quiet && stderrIsTerminal(), estimateFrameCount(input, header, range));
        denoiseFrames(shape, range.first, settings, fill, take, progress);
    }
    checkRangeAgainstLength(input, range, length);
    output.commit();
}

}  // namespace hushlet::tool
