#include "jpeg_reader.h"

// libjpeg's header needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <limits>
#include <vector>

#include "interleaved_pixels.h"
#include "tool_errors.h"

namespace hushlet::tool {

namespace {

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void failJpeg(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Level -1 is corrupt data that libjpeg would paper over (a truncated file decodes
// to gray): for a denoiser that is an error.
void failJpegOnWarning(j_common_ptr info, int level) {
    if (level < 0)
        failJpeg(info);
}

// Every 8x8 block of a Huffman-coded component takes at least one bit, its DC
// difference, in each scan that covers the component, and at least one component
// is scanned; so a file of fewer bytes than the blocks of its least component need
// cannot hold the picture it declares. Arithmetic coding has no such bound.
bool couldHoldBlocks(const jpeg_decompress_struct& decoder, size_t size) {
    if (decoder.arith_code)
        return true;
    uint64_t fewest = std::numeric_limits<uint64_t>::max();
    for (int c = 0; c < decoder.num_components; ++c) {
        const jpeg_component_info& component = decoder.comp_info[c];
        fewest = std::min(fewest, static_cast<uint64_t>(component.width_in_blocks) * component.height_in_blocks);
    }
    return fewest <= 8 * static_cast<uint64_t>(size);
}

// Neither stage below may hold an object with a destructor: a libjpeg error comes
// back to their setjmp with longjmp.
bool readJpegHeader(jpeg_decompress_struct* decoder, JpegErrors* errors, const uint8_t* data, size_t size) {
    if (setjmp(errors->jump))
        return false;
    jpeg_create_decompress(decoder);
    jpeg_mem_src(decoder, data, static_cast<unsigned long>(size));
    jpeg_read_header(decoder, TRUE);
    return true;
}

bool readJpegRows(jpeg_decompress_struct* decoder, JpegErrors* errors, uint8_t* pixels, size_t rowBytes) {
    if (setjmp(errors->jump))
        return false;
    jpeg_start_decompress(decoder);
    while (decoder->output_scanline < decoder->output_height) {
        JSAMPROW row = pixels + decoder->output_scanline * rowBytes;
        jpeg_read_scanlines(decoder, &row, 1);
    }
    jpeg_finish_decompress(decoder);
    return true;
}

}  // namespace

StillImage readJpeg(std::span<const uint8_t> data, const std::string& name) {
    jpeg_decompress_struct decoder{};
    JpegErrors errors{};
    decoder.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = failJpeg;
    errors.manager.emit_message = failJpegOnWarning;
    struct Release {
        jpeg_decompress_struct& decoder;
        ~Release() { jpeg_destroy_decompress(&decoder); }
    } release{decoder};
    const auto fail = [&] {
        const size_t unread = decoder.src ? decoder.src->bytes_in_buffer : data.size();
        return ToolError(name + ", byte " + std::to_string(data.size() - unread) + ": " + errors.message);
    };
    if (!readJpegHeader(&decoder, &errors, data.data(), data.size()))
        throw fail();
    if (decoder.image_width > STILL_MAX_DIMENSION || decoder.image_height > STILL_MAX_DIMENSION)
        throw ToolError(name + ": the picture is larger than " + std::to_string(STILL_MAX_DIMENSION) + " pixels a side");
    if (!couldHoldBlocks(decoder, data.size()))
        throw ToolError(name + ": " + std::to_string(data.size()) + " bytes cannot hold a picture of " +
                        std::to_string(decoder.image_width) + "x" + std::to_string(decoder.image_height) + " pixels");
    if (decoder.jpeg_color_space == JCS_GRAYSCALE)
        decoder.out_color_space = JCS_GRAYSCALE;
    else if (decoder.jpeg_color_space == JCS_YCbCr || decoder.jpeg_color_space == JCS_RGB)
        decoder.out_color_space = JCS_RGB;
    else
        throw ToolError(name + ": CMYK JPEG pictures are not supported");
    const int channels = decoder.out_color_space == JCS_GRAYSCALE ? 1 : 3;
    const size_t rowBytes = static_cast<size_t>(decoder.image_width) * static_cast<size_t>(channels);
    std::vector<uint8_t> pixels(rowBytes * decoder.image_height);
    if (!readJpegRows(&decoder, &errors, pixels.data(), rowBytes))
        throw fail();
    return splitChannels(pixels.data(), static_cast<int>(decoder.image_width), static_cast<int>(decoder.image_height),
                         channels, 8);
}

}  // namespace hushlet::tool
