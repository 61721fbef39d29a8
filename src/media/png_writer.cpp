#include "png_writer.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include "iccp_chunk.h"
#include "interleaved_pixels.h"
#include "png_errors.h"
#include "tool_errors.h"
#include "xmp_chunk.h"

namespace hushlet::tool {

namespace {

struct PngTarget {
    std::vector<uint8_t>* bytes;
    // An array and not a pointer, since failPng bounds the text with sizeof.
    char message[256];
};

void writeToMemory(png_structp png, png_bytep data, size_t count) {
    auto* target = static_cast<PngTarget*>(png_get_io_ptr(png));
    bool stored = true;
    // A C++ exception must not travel through libpng's C frames, so it is caught here. png_error
    // is called only after the handler has ended, because its longjmp would otherwise leave the
    // exception unfinished.
    try {
        target->bytes->insert(target->bytes->end(), data, data + count);
    } catch (const std::bad_alloc&) {
        stored = false;
    }
    if (!stored)
        png_error(png, "out of memory");
}

// The bytes are already in the vector, so there is nothing to flush.
void flushNothing(png_structp) {}

int pngColorType(int channels) {
    switch (channels) {
    case 1:
        return PNG_COLOR_TYPE_GRAY;
    case 2:
        return PNG_COLOR_TYPE_GRAY_ALPHA;
    case 3:
        return PNG_COLOR_TYPE_RGB;
    default:
        return PNG_COLOR_TYPE_RGB_ALPHA;
    }
}

// The metadata as chunks written raw, the profile, EXIF and XMP first; their data
// stays the metadata's (and iccpData's and xmpData's), which libpng copies.
std::vector<png_unknown_chunk> metadataChunks(const PictureMetadata& metadata, std::vector<uint8_t>& iccpData,
                                              std::vector<uint8_t>& xmpData) {
    std::vector<png_unknown_chunk> chunks;
    const auto add = [&](const std::string& type, const std::vector<uint8_t>& data, bool afterPixels) {
        png_unknown_chunk chunk{};
        // Five characters: the four letters of the type and the terminating zero.
        std::copy_n(type.c_str(), 5, chunk.name);
        // libpng's struct wants a mutable pointer, though the data is only read.
        chunk.data = const_cast<png_bytep>(data.data());
        chunk.size = data.size();
        // PNG_HAVE_IHDR puts the chunk ahead of the image data, PNG_AFTER_IDAT behind it.
        chunk.location = afterPixels ? PNG_AFTER_IDAT : PNG_HAVE_IHDR;
        chunks.push_back(chunk);
    };
    if (!metadata.iccProfile.empty()) {
        // Built in the caller's vector because the chunk keeps a pointer to it, which must still
        // be valid after this function returns.
        iccpData = makeIccpChunk(metadata);
        add("iCCP", iccpData, false);
    }
    if (!metadata.exif.empty())
        add("eXIf", metadata.exif, false);
    if (!metadata.xmp.empty()) {
        xmpData = makeXmpChunk(metadata.xmp);
        add("iTXt", xmpData, false);
    }
    for (const PngChunk& chunk : metadata.pngChunks)
        add(chunk.type, chunk.data, chunk.afterPixels);
    return chunks;
}

// zlib's level 4, not its default 6: on photographs the writing took about half
// the time for files a few per cent larger, since what a denoised photograph's
// rows leave after filtering has few long matches for the slower levels to find.
constexpr int PNG_COMPRESSION_LEVEL = 4;

// Holds no object with a destructor: a libpng error comes back to the setjmp
// with longjmp.
bool writePngRows(png_structp png, png_infop info, int width, int height, int bitsPerSample, int channels,
                  png_bytepp rows, const png_unknown_chunk* chunks, int chunkCount) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bitsPerSample,
                 pngColorType(channels), PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Written as given, whether libpng would call them safe to copy or not: the
    // picture they describe is the same picture, denoised.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, nullptr, 0);
    if (chunkCount > 0)
        png_set_unknown_chunks(png, info, chunks, chunkCount);
    png_set_compression_level(png, PNG_COMPRESSION_LEVEL);
    png_write_info(png, info);
    if (bitsPerSample == 16)
        png_set_swap(png);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

}  // namespace

std::vector<uint8_t> encodePng(const StillImage& image) {
    const Picture& picture = image.picture;
    const int channels = countChannels(image);
    std::vector<uint8_t> pixels = joinChannels(image);
    const size_t rowBytes = static_cast<size_t>(picture.width) * static_cast<size_t>(channels) *
                            static_cast<size_t>(bytesPerSample(picture.format));
    // The row pointers refer into pixels, so both vectors live here, outside the function that
    // longjmp may leave.
    std::vector<png_bytep> rows(static_cast<size_t>(picture.height));
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = pixels.data() + y * rowBytes;

    std::vector<uint8_t> encoded;
    PngTarget target{&encoded, {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &target, failPng<PngTarget>, ignorePngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Holds references, so it frees whatever was created by the time of any return or throw,
    // including when only png exists.
    struct Release {
        png_structp& png;
        png_infop& info;
        ~Release() { png_destroy_write_struct(&png, &info); }
    } release{png, info};
    if (!info)
        throw ToolError("cannot encode the PNG: out of memory");
    png_set_write_fn(png, &target, writeToMemory, flushNothing);
    const int bits = picture.format.bitsPerSample > 8 ? 16 : 8;
    std::vector<uint8_t> iccpData;
    std::vector<uint8_t> xmpData;
    const std::vector<png_unknown_chunk> chunks = metadataChunks(image.metadata, iccpData, xmpData);
    if (!writePngRows(png, info, picture.width, picture.height, bits, channels, rows.data(), chunks.data(),
                      static_cast<int>(chunks.size())))
        throw ToolError(std::string("cannot encode the PNG: ") + target.message);
    return encoded;
}

}  // namespace hushlet::tool
