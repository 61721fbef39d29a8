/*
 * Decodes a PNG held in memory in two libpng stages, with checks and allocation between them.
 * readPngShape reads the header, sets up the conversions and reports the resulting layout; readPng
 * compares that with what it can split and with the file size, then allocates the pixels and lets
 * readPngRows fill them. All libpng state hangs on one PngSource, which carries the read position
 * and the error text. A libpng error inside a stage jumps back to it, the stage returns false, and
 * readPng throws.
 */
#include "png_reader.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "interleaved_pixels.h"
#include "tool_errors.h"

namespace hushlet::tool {

namespace {

struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t position;
    char message[256];
};

struct PngShape {
    int width;
    int height;
    int channels;
    int bitsPerSample;
    size_t rowBytes;
    int storedBitsPerPixel;  // as the file holds them, before expansion
};

// Deflate stores at most 1032 bytes in one byte (a run of 258 in two bits), so a
// picture whose samples could not come out of the whole file is refused before
// anything is allocated for it.
constexpr uint64_t MAX_DEFLATE_EXPANSION = 1032;

// libpng requires that its error handler does not return. The text is copied into the source
// first, cut to 255 characters if longer, so that it is still there after the jump.
void failPng(png_structp png, png_const_charp message) {
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(source->message, sizeof source->message, "%s", message);
    png_longjmp(png, 1);
}

void ignorePngWarning(png_structp, png_const_charp) {}

void readFromMemory(png_structp png, png_bytep out, size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // position never exceeds size, so the subtraction cannot wrap, whereas position + count could.
    // With 100 bytes and position 90, a request for 20 fails because only 10 are left.
    if (count > source->size - source->position)
        png_error(png, "the file ends early");
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
}

// Neither of the two stages below may hold an object with a destructor: a libpng
// error comes back to their setjmp with longjmp.
bool readPngShape(png_structp png, png_infop info, PngShape* shape) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    const int colorType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    // Taken before the conversions below change the layout: a 1-bit palette picture stores 1 bit
    // per pixel but comes out as 24 or more.
    shape->storedBitsPerPixel = depth * png_get_channels(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    // PNG stores 16-bit samples with the high byte first; this delivers them with the low byte
    // first.
    if (depth == 16)
        png_set_swap(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    shape->width = static_cast<int>(png_get_image_width(png, info));
    shape->height = static_cast<int>(png_get_image_height(png, info));
    shape->channels = png_get_channels(png, info);
    shape->bitsPerSample = png_get_bit_depth(png, info);
    shape->rowBytes = png_get_rowbytes(png, info);
    return true;
}

bool readPngRows(png_structp png, png_bytepp rows) {
    // Set anew for this stage, as the jump target of readPngShape became invalid when that
    // function returned.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    // Reads on to the end chunk, so a file cut off after its pixel data also fails.
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

StillImage readPng(std::span<const uint8_t> data, const std::string& name) {
    PngSource source{data.data(), data.size(), 0, {}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, failPng, ignorePngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Frees the libpng structures on every way out, including the throws below.
    struct Release {
        png_structp& png;
        png_infop& info;
        ~Release() { png_destroy_read_struct(&png, &info, nullptr); }
    } release{png, info};
    if (!info)
        throw ToolError(name + ": out of memory");
    const auto fail = [&] {
        return ToolError(name + ", byte " + std::to_string(source.position) + ": " + source.message);
    };
    png_set_read_fn(png, &source, readFromMemory);
    png_set_user_limits(png, STILL_MAX_DIMENSION, STILL_MAX_DIMENSION);

    PngShape shape{};
    if (!readPngShape(png, info, &shape))
        throw fail();
    const size_t sampleBytes = shape.bitsPerSample == 16 ? 2 : 1;
    if (shape.bitsPerSample < 8 || shape.channels < 1 || shape.channels > 4 ||
        shape.rowBytes != static_cast<size_t>(shape.width) * static_cast<size_t>(shape.channels) * sampleBytes)
        throw ToolError(name + ": unsupported PNG layout");
    // For 1000x1000 pixels at 24 stored bits this is 3,000,000 bytes, so a file of fewer than 2907
    // bytes is refused.
    const uint64_t storedBytes = static_cast<uint64_t>(shape.width) * static_cast<uint64_t>(shape.height) *
                                 static_cast<uint64_t>(shape.storedBitsPerPixel) / 8;
    if (storedBytes > MAX_DEFLATE_EXPANSION * data.size())
        throw ToolError(name + ": " + std::to_string(data.size()) + " bytes cannot hold a picture of " +
                        std::to_string(shape.width) + "x" + std::to_string(shape.height) + " pixels");
    std::vector<uint8_t> pixels(shape.rowBytes * static_cast<size_t>(shape.height));
    std::vector<png_bytep> rows(static_cast<size_t>(shape.height));
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = pixels.data() + y * shape.rowBytes;
    if (!readPngRows(png, rows.data()))
        throw fail();
    return splitChannels(pixels.data(), shape.width, shape.height, shape.channels, shape.bitsPerSample);
}

}  // namespace hushlet::tool
