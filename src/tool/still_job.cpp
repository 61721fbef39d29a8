/*
 * Runs a single picture through the same denoising path as a clip, as a clip of one frame. The
 * checks that need nothing but the options come first, then the file is read whole and decoded.
 * The picture is moved out of the decoded image for denoising and moved back afterwards, so that
 * its alpha and metadata stay beside it for the encoder. Output is opened once the encoded bytes
 * are complete.
 */
#include "still_job.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "jpeg_reader.h"
#include "jpeg_writer.h"
#include "output_file.h"
#include "parallel_denoise.h"
#include "png_reader.h"
#include "png_writer.h"
#include "progress_meter.h"
#include "tool_errors.h"

namespace hushlet::tool {

namespace {

constexpr size_t MAX_STILL_FILE_BYTES = size_t{1} << 30;

// The suffix must be given in lower case, since only the text's characters are lowered. The size
// check keeps the iterator from starting before the text.
bool endsWithIgnoringCase(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// --format, else the output's name; standard output has none and takes PNG.
StillFormat chooseFormat(const ToolOptions& options) {
    if (options.format)
        return *options.format;
    // So photo.JPG becomes a JPEG, while photo.tiff or a name without an extension falls through
    // to PNG.
    if (options.output != "-" && (endsWithIgnoringCase(options.output, ".jpg") ||
                                  endsWithIgnoringCase(options.output, ".jpeg")))
        return StillFormat::JPEG;
    return StillFormat::PNG;
}

void warnOfMetadataLeftOut(const PictureMetadata& metadata, StillFormat format, const ByteInput& input,
                           const ToolOptions& options) {
    std::string types;
    for (const PngChunk& chunk : metadata.pngChunks) {
        // A type that occurs in several chunks is listed once.
        if (types.find(chunk.type) == std::string::npos)
            types += (types.empty() ? "" : ", ") + chunk.type;
    }
    if (format == StillFormat::JPEG && !types.empty())
        std::fprintf(stderr, "hushlet: warning: a JPEG has no place for the PNG chunks %s of %s; %s goes without them\n",
                     types.c_str(), input.name().c_str(), options.output.c_str());
    std::string kinds;
    for (const std::string& kind : metadata.notCarried)
        kinds += (kinds.empty() ? "" : ", ") + kind;
    if (!kinds.empty())
        std::fprintf(stderr, "hushlet: warning: the %s of %s are not carried to %s\n", kinds.c_str(),
                     input.name().c_str(), options.output.c_str());
}

}  // namespace

// The extern declaration in still_job.h gives this constant external linkage; a const at namespace
// scope would otherwise be local to this file.
const bool STILL_PICTURES_SUPPORTED = true;

void denoiseStill(ByteInput& input, InputKind kind, const ToolOptions& options, const HostSettings& settings) {
    // The range has to include frame 0: a first of 1 or an end of 0 is refused.
    if (options.frames.first > 0 || options.frames.end < 1)
        throw UsageError("--frames: a picture has only frame 0");
    const StillFormat format = chooseFormat(options);
    if (options.quality && format != StillFormat::JPEG)
        throw UsageError("--quality: " + options.output + " is written as PNG, which is lossless");
    std::vector<uint8_t> data;
    // Asking for one byte more than the limit tells a file of exactly 1 GiB, which passes, from a
    // longer one.
    if (input.readInto(data, MAX_STILL_FILE_BYTES + 1) > MAX_STILL_FILE_BYTES)
        throw ToolError(input.name() + ": a picture file larger than 1 GiB is not supported");
    StillImage image = kind == InputKind::PNG ? readPng(data, input.name(), options.maxPixels)
                                              : readJpeg(data, input.name(), options.maxPixels);
    data = {};
    if (format == StillFormat::JPEG && !image.alpha.empty())
        throw UsageError(input.name() + " has an alpha channel, which a JPEG cannot hold; write " + options.output +
                         " as PNG");

    // Copied now, because the source below moves the picture out of image.
    ClipShape shape;
    shape.format = image.picture.format;
    shape.width = image.picture.width;
    shape.height = image.picture.height;
    bool taken = false;
    const PictureSource next = [&](Picture& picture) {
        // The second call reports the end of the clip, so the moved-from picture is never handed
        // out.
        if (taken)
            return false;
        picture = std::move(image.picture);
        taken = true;
        return true;
    };
    const PictureSink deliver = [&](int, Picture&& picture) { image.picture = std::move(picture); };
    ProgressMeter silent(false, std::nullopt);
    denoisePictures(shape, 0, settings, next, deliver, silent);

    const std::vector<uint8_t> encoded =
        format == StillFormat::JPEG ? encodeJpeg(image, options.quality.value_or(DEFAULT_JPEG_QUALITY))
                                    : encodePng(image);
    OutputFile output(options.output);
    output.write(encoded.data(), encoded.size());
    output.commit();
    // Comes after the commit, so a job that fails with an exception does not also warn about
    // metadata.
    warnOfMetadataLeftOut(image.metadata, format, input, options);
}

}  // namespace hushlet::tool
