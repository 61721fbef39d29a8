#include "png_reader.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "iccp_chunk.h"
#include "interleaved_pixels.h"
#include "png_errors.h"
#include "pixel_budget.h"
#include "tool_errors.h"
#include "xmp_chunk.h"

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

// The chunks carried to the output, kept by libpng as it found them and never
// interpreted: the tool applies no gamma or colour transform, and a chunk kept
// raw comes out unchanged even where libpng does not know it.
constexpr png_byte CARRIED_CHUNKS[] = "iCCP\0sRGB\0gAMA\0cHRM\0cICP\0pHYs\0tEXt\0zTXt\0iTXt\0eXIf";
constexpr int CARRIED_CHUNK_COUNT = sizeof CARRIED_CHUNKS / 5;
// Ancillary chunks that no longer fit the output (a modification time, a
// background, significant bits or a histogram of a palette, ...) are kept raw
// too, only to be named in a warning; so are ancillary chunks libpng does not know.
constexpr png_byte NOTED_CHUNKS[] = "tIME\0bKGD\0sBIT\0hIST\0sPLT\0oFFs\0pCAL\0sCAL\0sTER";
constexpr int NOTED_CHUNK_COUNT = sizeof NOTED_CHUNKS / 5;

bool isCarried(const std::string& type) {
    for (int i = 0; i < CARRIED_CHUNK_COUNT; ++i) {
        if (type == reinterpret_cast<const char*>(CARRIED_CHUNKS + 5 * i))
            return true;
    }
    return false;
}

void readFromMemory(png_structp png, png_bytep out, size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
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
    shape->storedBitsPerPixel = depth * png_get_channels(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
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

bool readPngRows(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

PictureMetadata carriedMetadata(png_structp png, png_infop info, const std::string& name) {
    PictureMetadata metadata;
    std::string notCarried;
    png_unknown_chunkp chunks = nullptr;
    const int count = png_get_unknown_chunks(png, info, &chunks);
    for (int i = 0; i < count; ++i) {
        const png_unknown_chunk& chunk = chunks[i];
        const std::string type(reinterpret_cast<const char*>(chunk.name), 4);
        const std::span<const uint8_t> data(chunk.data, chunk.size);
        if (!isCarried(type)) {
            if (notCarried.find(type) == std::string::npos)
                notCarried += (notCarried.empty() ? "" : ", ") + type;
        } else if (type == "iCCP") {
            readIccpChunk(data, name, metadata);
        } else if (type == "eXIf") {
            metadata.exif.assign(data.begin(), data.end());
        } else if (type != "iTXt" || !readXmpChunk(data, name, metadata)) {
            // The profile, EXIF and XMP above go where a JPEG output can take them too.
            metadata.pngChunks.push_back({type, {data.begin(), data.end()}, (chunk.location & PNG_AFTER_IDAT) != 0});
        }
    }
    if (!notCarried.empty())
        metadata.notCarried.push_back("PNG chunks " + notCarried);
    return metadata;
}

}  // namespace

StillImage readPng(std::span<const uint8_t> data, const std::string& name, uint64_t maxPixels) {
    PngSource source{data.data(), data.size(), 0, {}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, failPng<PngSource>, ignorePngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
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
    // An unknown critical chunk stays an error.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_IF_SAFE, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, CARRIED_CHUNKS, CARRIED_CHUNK_COUNT);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, NOTED_CHUNKS, NOTED_CHUNK_COUNT);
    // No chunk can be larger than the file, and every one of them is carried.
    png_set_chunk_malloc_max(png, data.size());
    png_set_chunk_cache_max(png, 0);

    PngShape shape{};
    if (!readPngShape(png, info, &shape))
        throw fail();
    const size_t sampleBytes = shape.bitsPerSample == 16 ? 2 : 1;
    if (shape.bitsPerSample < 8 || shape.channels < 1 || shape.channels > 4 ||
        shape.rowBytes != static_cast<size_t>(shape.width) * static_cast<size_t>(shape.channels) * sampleBytes)
        throw ToolError(name + ": unsupported PNG layout");
    const uint64_t storedBytes = static_cast<uint64_t>(shape.width) * static_cast<uint64_t>(shape.height) *
                                 static_cast<uint64_t>(shape.storedBitsPerPixel) / 8;
    if (storedBytes > MAX_DEFLATE_EXPANSION * data.size())
        throw ToolError(name + ": " + std::to_string(data.size()) + " bytes cannot hold a picture of " +
                        std::to_string(shape.width) + "x" + std::to_string(shape.height) + " pixels");
    checkPixelBudget(name, static_cast<uint64_t>(shape.width), static_cast<uint64_t>(shape.height), maxPixels);
    std::vector<uint8_t> pixels(shape.rowBytes * static_cast<size_t>(shape.height));
    std::vector<png_bytep> rows(static_cast<size_t>(shape.height));
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = pixels.data() + y * shape.rowBytes;
    if (!readPngRows(png, info, rows.data()))
        throw fail();
    StillImage image = splitChannels(pixels.data(), shape.width, shape.height, shape.channels, shape.bitsPerSample);
    image.metadata = carriedMetadata(png, info, name);
    return image;
}

}  // namespace hushlet::tool
