// JPEG files made in the tests with libjpeg, at a quality that keeps samples
// within a few steps of the picture's, with the metadata markers libjpeg writes;
// and what libjpeg itself finds in a file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "interleaved_pixels.h"

namespace hushlet::tool::testing {

// An empty vector or string means that its marker is not written, so default options give a plain
// baseline file.
struct JpegOptions {
    int quality = 98;
    bool progressive = false;
    bool optimized = false;  // Huffman tables fitted to the picture: the shortest codes
    bool arithmetic = false;
    std::vector<uint8_t> iccProfile{};  // written by libjpeg over as many APP2 markers as it takes
    std::vector<uint8_t> exif{};        // written as one APP1 marker
    std::vector<uint8_t> xmp{};         // written as one APP1 marker
    std::string comment{};              // a COM marker
    std::string iptc{};                 // an APP13 marker
};

// The lengths are given explicitly because a string_view built from the bare literal would stop at
// the first NUL, and the NULs belong to the prefixes.
constexpr std::string_view EXIF_PREFIX{"Exif\0\0", 6};
constexpr std::string_view XMP_PREFIX{"http://ns.adobe.com/xap/1.0/\0", 29};

// Call this between jpeg_start_compress and the first scanline, the only time libjpeg accepts
// markers. Prefix and payload together must fit in one marker, at most 65533 bytes.
inline void writeJpegMarker(jpeg_compress_struct& encoder, int marker, std::string_view prefix,
                            const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> data(prefix.begin(), prefix.end());
    data.insert(data.end(), payload.begin(), payload.end());
    jpeg_write_marker(&encoder, marker, data.data(), static_cast<unsigned int>(data.size()));
}

// image: 8-bit gray or RGB, no alpha.
inline std::vector<uint8_t> encodeJpeg(const StillImage& image, JpegOptions options = {}) {
    const int components = countChannels(image);
    const std::vector<uint8_t> pixels = joinChannels(image);
    jpeg_compress_struct encoder{};
    jpeg_error_mgr errors{};
    // The handler has to be in place before the encoder is created, since creation can already
    // report an error. The standard handler prints the message and exits the process, so a libjpeg
    // error here ends the whole test program.
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the buffer and may replace it as it grows. The pointer and size are final
    // only after jpeg_finish_compress.
    jpeg_mem_dest(&encoder, &buffer, &size);
    encoder.image_width = static_cast<JDIMENSION>(image.picture.width);
    encoder.image_height = static_cast<JDIMENSION>(image.picture.height);
    encoder.input_components = components;
    encoder.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, which must be set first, and they overwrite the other
    // parameters, so quality, progression and entropy coding are chosen afterwards.
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, options.quality, TRUE);
    encoder.optimize_coding = options.optimized ? TRUE : FALSE;
    if (options.progressive) {
        jpeg_simple_progression(&encoder);
    }
    encoder.arith_code = options.arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&encoder, TRUE);
    if (!options.exif.empty())
        writeJpegMarker(encoder, JPEG_APP0 + 1, EXIF_PREFIX, options.exif);
    if (!options.xmp.empty())
        writeJpegMarker(encoder, JPEG_APP0 + 1, XMP_PREFIX, options.xmp);
    if (!options.comment.empty())
        writeJpegMarker(encoder, JPEG_COM, "", {options.comment.begin(), options.comment.end()});
    // No prefix is added here, so the caller's bytes are the whole content of the marker.
    if (!options.iptc.empty())
        writeJpegMarker(encoder, JPEG_APP0 + 13, "", {options.iptc.begin(), options.iptc.end()});
    if (!options.iccProfile.empty())
        jpeg_write_icc_profile(&encoder, options.iccProfile.data(), static_cast<unsigned int>(options.iccProfile.size()));
    const size_t rowBytes = static_cast<size_t>(image.picture.width) * static_cast<size_t>(components);
    while (encoder.next_scanline < encoder.image_height) {
        // libjpeg advances next_scanline itself. For a 24-pixel RGB row of 72 bytes, row 2 starts
        // at byte 144. The cast is needed because the interface takes a non-const pointer, though
        // it only reads the row.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data()) + static_cast<size_t>(encoder.next_scanline) * rowBytes;
        jpeg_write_scanlines(&encoder, &row, 1);
    }
    jpeg_finish_compress(&encoder);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&encoder);
    // Destroying the encoder does not release the output buffer; it came from malloc and belongs
    // to the caller.
    std::free(buffer);
    return out;
}

struct JpegFacts {
    int components = 0;
    // Full chroma reads 1, 1, 1, 1, 1, 1, and chroma halved both ways reads 2, 2, 1, 1, 1, 1.
    std::vector<int> samplingFactors;  // horizontal, vertical, for each component
    bool jfif = false;
    std::vector<uint8_t> iccProfile;
    std::vector<uint8_t> exif;  // without its prefix
    std::vector<uint8_t> xmp;   // without its prefix
};

// Only the header is read and no pixels are decoded, so the facts say nothing about whether the
// image data is intact.
inline JpegFacts readJpegFacts(const std::vector<uint8_t>& file) {
    jpeg_decompress_struct decoder{};
    jpeg_error_mgr errors{};
    decoder.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, file.data(), static_cast<unsigned long>(file.size()));
    // libjpeg drops these markers unless asked to keep them before the header is read. The limit
    // 0xFFFF is the longest a marker can be, so none is cut short, and APP2 is what
    // jpeg_read_icc_profile assembles the profile from.
    jpeg_save_markers(&decoder, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&decoder, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&decoder, TRUE);
    JpegFacts facts;
    facts.components = decoder.num_components;
    for (int c = 0; c < decoder.num_components; ++c) {
        facts.samplingFactors.push_back(decoder.comp_info[c].h_samp_factor);
        facts.samplingFactors.push_back(decoder.comp_info[c].v_samp_factor);
    }
    facts.jfif = decoder.saw_JFIF_marker;
    JOCTET* profile = nullptr;
    unsigned int profileBytes = 0;
    // Without a profile the call returns false and the pointer stays null, which free accepts.
    if (jpeg_read_icc_profile(&decoder, &profile, &profileBytes))
        facts.iccProfile.assign(profile, profile + profileBytes);
    std::free(profile);
    for (jpeg_saved_marker_ptr marker = decoder.marker_list; marker; marker = marker->next) {
        const std::string_view data(reinterpret_cast<const char*>(marker->data), marker->data_length);
        // EXIF and XMP share APP1, so only the prefix tells them apart. If several markers match,
        // the last one wins.
        if (marker->marker == JPEG_APP0 + 1 && data.starts_with(EXIF_PREFIX))
            facts.exif.assign(data.begin() + EXIF_PREFIX.size(), data.end());
        if (marker->marker == JPEG_APP0 + 1 && data.starts_with(XMP_PREFIX))
            facts.xmp.assign(data.begin() + XMP_PREFIX.size(), data.end());
    }
    // The saved markers belong to the decoder and go with it; facts holds copies.
    jpeg_destroy_decompress(&decoder);
    return facts;
}

}  // namespace hushlet::tool::testing
