#include "still_job.h"

#include "jpeg_reader.h"
#include "output_file.h"
#include "parallel_denoise.h"
#include "png_reader.h"
#include "png_writer.h"
#include "progress_meter.h"
#include "tool_errors.h"

namespace hushlet::tool {

namespace {

constexpr size_t MAX_STILL_FILE_BYTES = size_t{1} << 30;

}  // namespace

void denoiseStill(ByteInput& input, InputKind kind, const ToolOptions& options, const HostSettings& settings) {
    if (options.frames.first > 0 || options.frames.end < 1)
        throw UsageError("--frames: a picture has only frame 0");
    std::vector<uint8_t> data;
    if (input.readInto(data, MAX_STILL_FILE_BYTES + 1) > MAX_STILL_FILE_BYTES)
        throw ToolError(input.name() + ": a picture file larger than 1 GiB is not supported");
    StillImage image = kind == InputKind::PNG ? readPng(data, input.name()) : readJpeg(data, input.name());
    data = {};

    ClipShape shape;
    shape.format = image.picture.format;
    shape.width = image.picture.width;
    shape.height = image.picture.height;
    bool taken = false;
    const PictureSource next = [&](Picture& picture) {
        if (taken)
            return false;
        picture = std::move(image.picture);
        taken = true;
        return true;
    };
    const PictureSink deliver = [&](int, Picture&& picture) { image.picture = std::move(picture); };
    ProgressMeter silent(false, std::nullopt);
    denoisePictures(shape, 0, settings, next, deliver, silent);

    const std::vector<uint8_t> encoded = encodePng(image);
    OutputFile output(options.output);
    output.write(encoded.data(), encoded.size());
    output.commit();
}

}  // namespace hushlet::tool
