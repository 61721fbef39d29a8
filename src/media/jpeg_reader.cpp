#include "jpeg_reader.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "interleaved_pixels.h"
#include "jpeg_errors.h"
#include "jpeg_markers.h"
#include "tool_errors.h"

namespace hushlet::tool {

namespace {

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

// The profile libjpeg gathers from its APP2 markers, in memory of libjpeg's own
// allocation, for the caller to free.
struct IccMarkers {
    JOCTET* profile = nullptr;
    unsigned int bytes = 0;
};

// Neither stage below may hold an object with a destructor: a libjpeg error comes
// back to their setjmp with longjmp.
bool readJpegHeader(jpeg_decompress_struct* decoder, JpegErrors* errors, const uint8_t* data, size_t size,
                    IccMarkers* icc) {
    if (setjmp(errors->jump))
        return false;
    jpeg_create_decompress(decoder);
    jpeg_mem_src(decoder, data, static_cast<unsigned long>(size));
    jpeg_save_markers(decoder, APP1_MARKER, 0xFFFF);
    jpeg_save_markers(decoder, ICC_MARKER, 0xFFFF);
    // Only noted, for the warning that they are left out: a byte of each is kept
    // (none would discard them).
    jpeg_save_markers(decoder, IPTC_MARKER, 1);
    jpeg_save_markers(decoder, COMMENT_MARKER, 1);
    jpeg_read_header(decoder, TRUE);
    jpeg_read_icc_profile(decoder, &icc->profile, &icc->bytes);
    return true;
}

PictureMetadata carriedMetadata(const jpeg_decompress_struct& decoder, const IccMarkers& icc) {
    PictureMetadata metadata;
    metadata.iccProfile.assign(icc.profile, icc.profile + icc.bytes);
    const auto leaveOut = [&](const char* what) {
        if (std::find(metadata.notCarried.begin(), metadata.notCarried.end(), what) == metadata.notCarried.end())
            metadata.notCarried.emplace_back(what);
    };
    for (jpeg_saved_marker_ptr marker = decoder.marker_list; marker; marker = marker->next) {
        const std::span<const uint8_t> data(marker->data, marker->data_length);
        if (marker->marker == APP1_MARKER && startsWith(data, EXIF_MARKER_PREFIX) && metadata.exif.empty())
            metadata.exif.assign(data.begin() + EXIF_MARKER_PREFIX.size(), data.end());
        else if (marker->marker == APP1_MARKER && startsWith(data, XMP_MARKER_PREFIX) && metadata.xmp.empty())
            metadata.xmp.assign(data.begin() + XMP_MARKER_PREFIX.size(), data.end());
        else if (marker->marker == APP1_MARKER && startsWith(data, EXTENDED_XMP_MARKER_PREFIX))
            leaveOut("extended XMP (APP1)");
        else if (marker->marker == IPTC_MARKER)
            leaveOut("IPTC data (APP13)");
        else if (marker->marker == COMMENT_MARKER)
            leaveOut("comments (COM)");
    }
    return metadata;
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

StillImage readJpeg(std::span<const uint8_t> data, const std::string& name, uint64_t maxPixels) {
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
    IccMarkers icc;
    struct ReleaseProfile {
        IccMarkers& icc;
        ~ReleaseProfile() { std::free(icc.profile); }
    } releaseProfile{icc};
    if (!readJpegHeader(&decoder, &errors, data.data(), data.size(), &icc))
        throw fail();
    if (decoder.image_width > STILL_MAX_DIMENSION || decoder.image_height > STILL_MAX_DIMENSION)
        throw ToolError(name + ": the picture is larger than " + std::to_string(STILL_MAX_DIMENSION) + " pixels a side");
    if (!couldHoldBlocks(decoder, data.size()))
        throw ToolError(name + ": " + std::to_string(data.size()) + " bytes cannot hold a picture of " +
                        std::to_string(decoder.image_width) + "x" + std::to_string(decoder.image_height) + " pixels");
    checkPixelBudget(name, decoder.image_width, decoder.image_height, maxPixels);
    if (decoder.jpeg_color_space == JCS_GRAYSCALE)
        decoder.out_color_space = JCS_GRAYSCALE;
    else if (decoder.jpeg_color_space == JCS_YCbCr || decoder.jpeg_color_space == JCS_RGB)
        decoder.out_color_space = JCS_RGB;
    else
        throw ToolError(name + ": CMYK JPEG pictures are not supported");
    const int channels = decoder.out_color_space == JCS_GRAYSCALE ? 1 : 3;
    const size_t rowBytes = static_cast<size_t>(decoder.image_width) * static_cast<size_t>(channels);
    // Taken now: the saved markers go with the picture's memory when decoding finishes.
    PictureMetadata metadata = carriedMetadata(decoder, icc);
    std::vector<uint8_t> pixels(rowBytes * decoder.image_height);
    if (!readJpegRows(&decoder, &errors, pixels.data(), rowBytes))
        throw fail();
    StillImage image = splitChannels(pixels.data(), static_cast<int>(decoder.image_width),
                                     static_cast<int>(decoder.image_height), channels, 8);
    image.metadata = std::move(metadata);
    return image;
}

}  // namespace hushlet::tool
