/*
 * Turns a still image into a JPEG in memory. encodeJpeg checks that the metadata fits, builds the
 * prefixed markers and packed 8-bit pixels, and owns them along with the encoder and the output
 * buffer. writeJpeg gets only pointers to these and makes the libjpeg calls that can fail. An
 * error there jumps back to its setjmp, it returns false, and encodeJpeg throws the kept message
 * as a ToolError.
 */
#include "jpeg_writer.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <string>

#include "interleaved_pixels.h"
#include "jpeg_errors.h"
#include "jpeg_markers.h"
#include "tool_errors.h"

namespace hushlet::tool {

namespace {

// 255 APP2 markers of 65519 bytes each, after their 14-byte tag and numbering.
constexpr size_t MAX_JPEG_ICC_BYTES = 255 * size_t{65519};

// Rounded to the nearest of 8 bits: v × 255 / 65535.
std::vector<uint8_t> toEightBits(const std::vector<uint8_t>& wide) {
    std::vector<uint8_t> narrow(wide.size() / 2);
    for (size_t i = 0; i < narrow.size(); ++i) {
        // The low byte comes first: bytes 0x34, 0x12 make 0x1234, or 4660, which becomes 18.
        const uint32_t value = wide[2 * i] | static_cast<uint32_t>(wide[2 * i + 1]) << 8;
        // Adding 32767, half the divisor, makes the integer division round: 128 gives 0, 129 gives
        // 1 and 65535 gives 255. The largest sum fits easily in 32 bits.
        narrow[i] = static_cast<uint8_t>((value * 255 + 32767) / 65535);
    }
    return narrow;
}

// A marker's data: what tells its kind, then the payload; empty for no payload.
std::vector<uint8_t> withPrefix(std::string_view prefix, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> marker;
    // A bare prefix must not come out, since writeJpeg skips a marker only when it is empty.
    if (!payload.empty()) {
        marker.resize(prefix.size() + payload.size());
        std::copy(prefix.begin(), prefix.end(), marker.begin());
        std::copy(payload.begin(), payload.end(), marker.begin() + static_cast<std::ptrdiff_t>(prefix.size()));
    }
    return marker;
}

// Borrows from encodeJpeg's locals and its image, which must outlive the writeJpeg call.
struct JpegJob {
    int width;
    int height;
    int components;
    int quality;
    const uint8_t* pixels;
    const std::vector<uint8_t>* exifMarker;  // with its prefix; empty for none
    const std::vector<uint8_t>* xmpMarker;
    const std::vector<uint8_t>* iccProfile;
};

// Holds no object with a destructor: a libjpeg error comes back to the setjmp
// with longjmp.
bool writeJpeg(jpeg_compress_struct* encoder, JpegErrors* errors, const JpegJob* job, unsigned char** buffer,
               unsigned long* size) {
    // Set before the first libjpeg call here, as creating the encoder can already fail.
    if (setjmp(errors->jump))
        return false;
    jpeg_create_compress(encoder);
    jpeg_mem_dest(encoder, buffer, size);
    encoder->image_width = static_cast<JDIMENSION>(job->width);
    encoder->image_height = static_cast<JDIMENSION>(job->height);
    encoder->input_components = job->components;
    encoder->in_color_space = job->components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so it is set before them; the settings that follow
    // would be overwritten if they came earlier.
    jpeg_set_defaults(encoder);
    jpeg_set_quality(encoder, job->quality, TRUE);
    encoder->optimize_coding = TRUE;
    if (job->quality >= FULL_CHROMA_QUALITY) {
        // The defaults for colour halve chroma in both directions; equal factors of 1 keep every
        // component at full size.
        for (int c = 0; c < encoder->num_components; ++c) {
            encoder->comp_info[c].h_samp_factor = 1;
            encoder->comp_info[c].v_samp_factor = 1;
        }
    }
    // EXIF's APP1 comes first after the start of the file, where JFIF's APP0 would be.
    if (!job->exifMarker->empty())
        encoder->write_JFIF_header = FALSE;
    // Markers can be written only between this call and the first scanline.
    jpeg_start_compress(encoder, TRUE);
    for (const std::vector<uint8_t>* marker : {job->exifMarker, job->xmpMarker}) {
        if (!marker->empty())
            jpeg_write_marker(encoder, APP1_MARKER, marker->data(), static_cast<unsigned int>(marker->size()));
    }
    if (!job->iccProfile->empty())
        jpeg_write_icc_profile(encoder, job->iccProfile->data(), static_cast<unsigned int>(job->iccProfile->size()));
    const size_t rowBytes = static_cast<size_t>(job->width) * static_cast<size_t>(job->components);
    // jpeg_write_scanlines advances next_scanline, which ends the loop.
    while (encoder->next_scanline < encoder->image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(job->pixels) + static_cast<size_t>(encoder->next_scanline) * rowBytes;
        jpeg_write_scanlines(encoder, &row, 1);
    }
    jpeg_finish_compress(encoder);
    return true;
}

}  // namespace

std::vector<uint8_t> encodeJpeg(const StillImage& image, int quality) {
    const PictureMetadata& metadata = image.metadata;
    if (!image.alpha.empty())
        throw ToolError("a JPEG cannot hold an alpha channel");
    if (metadata.exif.size() > MAX_EXIF_BYTES)
        throw ToolError("the EXIF data of " + std::to_string(metadata.exif.size()) + " bytes is more than the " +
                        std::to_string(MAX_EXIF_BYTES) + " a JPEG holds");
    // The packet is not split over extended XMP markers, so 65504 bytes is the limit.
    if (metadata.xmp.size() > MAX_XMP_MARKER_BYTES)
        throw ToolError("the XMP packet of " + std::to_string(metadata.xmp.size()) + " bytes is more than the " +
                        std::to_string(MAX_XMP_MARKER_BYTES) + " one JPEG marker holds");
    if (metadata.iccProfile.size() > MAX_JPEG_ICC_BYTES)
        throw ToolError("the colour profile of " + std::to_string(metadata.iccProfile.size()) +
                        " bytes is more than the " + std::to_string(MAX_JPEG_ICC_BYTES) + " a JPEG holds");
    const std::vector<uint8_t> exifMarker = withPrefix(EXIF_MARKER_PREFIX, metadata.exif);
    const std::vector<uint8_t> xmpMarker = withPrefix(XMP_MARKER_PREFIX, metadata.xmp);
    std::vector<uint8_t> pixels = joinChannels(image);
    if (bytesPerSample(image.picture.format) == 2)
        pixels = toEightBits(pixels);
    // The pixel pointer is taken after the reduction to 8 bits, which replaces the vector's
    // contents.
    const JpegJob job{image.picture.width, image.picture.height, countChannels(image), quality, pixels.data(),
                      &exifMarker, &xmpMarker, &metadata.iccProfile};

    jpeg_compress_struct encoder{};
    JpegErrors errors{};
    encoder.err = jpeg_std_error(&errors.manager);
    // Set after jpeg_std_error, which fills in the default handler, one that would end the
    // process.
    errors.manager.error_exit = failJpeg;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Runs on return and on throw alike. The buffer is held by reference because libjpeg allocates
    // it later, inside writeJpeg.
    struct Release {
        jpeg_compress_struct& encoder;
        unsigned char*& buffer;
        ~Release() {
            jpeg_destroy_compress(&encoder);
            std::free(buffer);
        }
    } release{encoder, buffer};
    if (!writeJpeg(&encoder, &errors, &job, &buffer, &size))
        throw ToolError(std::string("cannot encode the JPEG: ") + errors.message);
    // The bytes are copied into the returned vector before release frees the buffer.
    return {buffer, buffer + size};
}

}  // namespace hushlet::tool
