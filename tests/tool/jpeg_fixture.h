// JPEG files made in the tests with libjpeg, at a quality that keeps samples
// within a few steps of the picture's.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include <vector>

#include "interleaved_pixels.h"

namespace hushlet::tool::testing {

struct JpegOptions {
    int quality = 98;
    bool progressive = false;
    bool optimized = false;  // Huffman tables fitted to the picture: the shortest codes
};

// image: 8-bit gray or RGB, no alpha.
inline std::vector<uint8_t> encodeJpeg(const StillImage& image, JpegOptions options = {}) {
    const int components = countChannels(image);
    const std::vector<uint8_t> pixels = joinChannels(image);
    jpeg_compress_struct encoder{};
    jpeg_error_mgr errors{};
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&encoder, &buffer, &size);
    encoder.image_width = static_cast<JDIMENSION>(image.picture.width);
    encoder.image_height = static_cast<JDIMENSION>(image.picture.height);
    encoder.input_components = components;
    encoder.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, options.quality, TRUE);
    encoder.optimize_coding = options.optimized ? TRUE : FALSE;
    if (options.progressive) {
        jpeg_simple_progression(&encoder);
    }
    jpeg_start_compress(&encoder, TRUE);
    const size_t rowBytes = static_cast<size_t>(image.picture.width) * static_cast<size_t>(components);
    while (encoder.next_scanline < encoder.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data()) + static_cast<size_t>(encoder.next_scanline) * rowBytes;
        jpeg_write_scanlines(&encoder, &row, 1);
    }
    jpeg_finish_compress(&encoder);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&encoder);
    std::free(buffer);
    return out;
}

}  // namespace hushlet::tool::testing
