// The tool's still-picture readers take memory by what a file can hold and by the
// pixel budget, not by what its header claims: a header declaring a huge picture
// over a few bytes of data is refused before the picture's pixels are allocated,
// while a genuine picture compressed about as far as its format allows is still read.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "jpeg_fixture.h"
#include "jpeg_reader.h"
#include "largest_allocation.h"
#include "png_reader.h"
#include "png_writer.h"
#include "tool_errors.h"

namespace hushlet_test {
namespace {

using hushlet::tool::StillImage;
using hushlet::tool::ToolError;
using hushlet::tool::testing::encodeJpeg;
using hushlet::tool::testing::JpegOptions;

// Far below any of the pictures the headers below declare.
constexpr std::size_t SMALL_ALLOCATION = 1 << 20;

StillImage grayPicture(int width, int height, std::uint8_t value) {
    StillImage image;
    image.picture.format = {hushlet::tool::ColorFamily::GRAY, 8, 0, 0};
    image.picture.width = width;
    image.picture.height = height;
    image.picture.samples.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), value);
    return image;
}

// libjpeg's own default quality: the pictures are compressed about as far as is usual.
constexpr int DEFAULT_JPEG_QUALITY = 75;

std::vector<std::uint8_t> encodeGrayJpeg(const StillImage& image, JpegOptions options) {
    options.quality = DEFAULT_JPEG_QUALITY;
    return encodeJpeg(image, options);
}

void putBigEndian(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value, int length) {
    for (int i = 0; i < length; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * (length - 1 - i)));
    }
}

// The IHDR chunk follows the 8-byte signature: length, type, width, height, ..., CRC.
std::vector<std::uint8_t> withPngSize(std::vector<std::uint8_t> png, std::uint32_t width, std::uint32_t height) {
    putBigEndian(png, 16, width, 4);
    putBigEndian(png, 20, height, 4);
    const auto crc = static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17));
    putBigEndian(png, 29, crc, 4);
    return png;
}

// The frame header (SOFn) holds the height, then the width, after its length and precision.
std::vector<std::uint8_t> withJpegSize(std::vector<std::uint8_t> jpeg, std::uint16_t width, std::uint16_t height) {
    for (std::size_t at = 2; at + 9 < jpeg.size();) {
        const std::uint8_t marker = jpeg[at + 1];
        const bool huffman = marker >= 0xC0 && marker <= 0xC2;
        const bool arithmetic = marker >= 0xC9 && marker <= 0xCA;
        if (huffman || arithmetic) {
            putBigEndian(jpeg, at + 5, height, 2);
            putBigEndian(jpeg, at + 7, width, 2);
            return jpeg;
        }
        at += 2 + (static_cast<std::size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3]);
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

using Reader = StillImage (*)(std::span<const std::uint8_t>, const std::string&, std::uint64_t);

struct HugeHeaderCase {
    const char* what;
    Reader read;
    std::vector<std::uint8_t> file;
    const char* size;  // as the message gives it
};

TEST(HardeningStillInput, AHeaderClaimingMoreThanTheFileCanHoldIsRefusedBeforeItsPixelsAreAllocated) {
    StillImage small = grayPicture(16, 16, 90);
    StillImage rgba = small;
    rgba.picture.format = {hushlet::tool::ColorFamily::RGB, 16, 0, 0};
    rgba.picture.samples.assign(16 * 16 * 3 * 2, 7);
    rgba.alpha.assign(16 * 16 * 2, 200);
    const HugeHeaderCase cases[] = {
        {"PNG, 8 bits", hushlet::tool::readPng, withPngSize(hushlet::tool::encodePng(small), 32768, 32768),
         "32768x32768"},
        {"PNG, 16-bit RGBA", hushlet::tool::readPng, withPngSize(hushlet::tool::encodePng(rgba), 20000, 32768),
         "20000x32768"},
        {"baseline JPEG", hushlet::tool::readJpeg, withJpegSize(encodeGrayJpeg(small, {}), 32768, 32768),
         "32768x32768"},
        {"progressive JPEG", hushlet::tool::readJpeg,
         withJpegSize(encodeGrayJpeg(small, {.progressive = true}), 30000, 20000), "30000x20000"},
    };
    for (const HugeHeaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        resetLargestAllocation();
        try {
            c.read(c.file, "huge", hushlet::tool::DEFAULT_MAX_PIXELS);
            ADD_FAILURE() << "a picture was read";
        } catch (const ToolError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "huge: " + std::to_string(c.file.size()) + " bytes cannot hold a picture of " + c.size + " pixels");
        }
        EXPECT_LT(largestAllocation(), SMALL_ALLOCATION);
    }
}

// Arithmetic coding holds a picture of any size in a few bytes, so no bound from
// the file's size applies; the pixel budget refuses it from the header.
TEST(HardeningStillInput, ATinyArithmeticCodedJpegBeyondThePixelBudgetIsRefusedBeforeItsPixelsAreAllocated) {
    const std::vector<std::uint8_t> tiny = encodeGrayJpeg(grayPicture(16, 16, 0), {.arithmetic = true});
    struct Case {
        std::uint16_t width;
        std::uint16_t height;
        const char* message;
    };
    const Case cases[] = {
        {20000, 20000, "huge: the header declares 20000x20000 = 400000000 pixels, more than --max-pixels 268435456"},
        {16384, 16385, "huge: the header declares 16384x16385 = 268451840 pixels, more than --max-pixels 268435456"},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> file = withJpegSize(tiny, c.width, c.height);
        EXPECT_LT(file.size(), 400u);
        resetLargestAllocation();
        try {
            hushlet::tool::readJpeg(file, "huge");
            ADD_FAILURE() << "a picture was read";
        } catch (const ToolError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
        EXPECT_LT(largestAllocation(), SMALL_ALLOCATION);
    }
}

TEST(HardeningStillInput, PicturesCompressedAboutAsFarAsTheirFormatAllowsAreRead) {
    const StillImage flat = grayPicture(2000, 2000, 0);
    const std::vector<std::uint8_t> png = hushlet::tool::encodePng(flat);
    const std::vector<std::uint8_t> jpeg = encodeGrayJpeg(grayPicture(2048, 2048, 128), {.optimized = true});
    // Within a factor of two of what the readers' bounds allow.
    EXPECT_GT(png.size() * 2 * 1032, flat.picture.samples.size());
    EXPECT_GT(jpeg.size() * 2 * 8, std::size_t{256 * 256});

    const StillImage fromPng = hushlet::tool::readPng(png, "flat.png");
    EXPECT_EQ(fromPng.picture.width, 2000);
    EXPECT_TRUE(fromPng.picture.samples == flat.picture.samples);
    const StillImage fromJpeg = hushlet::tool::readJpeg(jpeg, "flat.jpg");
    EXPECT_EQ(fromJpeg.picture.width, 2048);
    EXPECT_EQ(fromJpeg.picture.height, 2048);
}

}  // namespace
}  // namespace hushlet_test
