/*
 * Checks the PNG and JPEG readers against files whose pixels are known in advance. Interleaved
 * pixels are split into a planar image, encoded, read back and compared, exactly for PNG and
 * within a tolerance for JPEG. PNG layouts such as palettes, low depths and interlacing come from
 * the raw PNG fixture instead. Damaged files are made by cutting or changing the bytes of a good
 * one, and the error text is then examined.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <cstddef>
#include <cstdio>

#include <random>

#include "interleaved_pixels.h"
#include "jpeg_fixture.h"
#include "jpeg_reader.h"
#include "png_fixture.h"
#include "png_reader.h"
#include "png_writer.h"
#include "tool_error_text.h"
#include "tool_errors.h"

namespace hushlet::tool {
namespace {

using namespace testing;

// The span only views the string. A temporary passed in lives until the end of the full
// expression, which is long enough for a nested readPng call but not for a span kept in a
// variable.
std::span<const uint8_t> asBytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

std::vector<uint8_t> planeBytesOf(const Picture& picture, int plane) {
    const uint8_t* data = planeData(picture, plane);
    return {data, data + planeBytes(picture.format, picture.width, picture.height, plane)};
}

TEST(ToolPng, EveryKindRoundTripsExactly) {
    std::mt19937 random(7);
    for (const int channels : {1, 2, 3, 4}) {
        for (const int bits : {8, 16}) {
            const int width = 7;
            const int height = 5;
            // The product is formed before the division by 8, giving whole bytes for both depths:
            // 3 channels at 16 bits need 7 * 5 * 3 * 16 / 8 = 210.
            std::vector<uint8_t> pixels(static_cast<size_t>(width * height * channels * bits / 8));
            for (uint8_t& byte : pixels)
                byte = static_cast<uint8_t>(random());
            const StillImage image = splitChannels(pixels.data(), width, height, channels, bits);
            const std::vector<uint8_t> png = encodePng(image);
            const StillImage back = readPng(png, "test.png");
            EXPECT_EQ(back.picture.format, image.picture.format) << channels << " channels, " << bits << " bits";
            EXPECT_EQ(back.picture.width, width);
            EXPECT_EQ(back.picture.height, height);
            EXPECT_EQ(back.picture.samples, image.picture.samples) << channels << " channels, " << bits << " bits";
            EXPECT_EQ(back.alpha, image.alpha) << channels << " channels, " << bits << " bits";
            // Two channels are gray with alpha and four are RGB with alpha, so an odd count means
            // there is no alpha plane.
            EXPECT_EQ(back.alpha.empty(), channels % 2 == 1);
            // Comparing with the original interleaved bytes also covers splitChannels: a mistake
            // there would sit on both sides of the comparisons above and go unnoticed.
            EXPECT_EQ(joinChannels(back), pixels);
        }
    }
}

TEST(ToolPng, ExpandsLowDepthGrayAndPalettes) {
    // 1-bit gray, rows 101 and 010.
    const StillImage gray = readPng(asBytes(encodeRawPng(rawPng(3, 2, 1, PNG_COLOR_TYPE_GRAY, {0b1010'0000, 0b0100'0000}))),
                                    "gray.png");
    EXPECT_EQ(gray.picture.format, (PictureFormat{ColorFamily::GRAY, 8, 0, 0}));
    // Each bit is stretched to the full 8-bit range, so 1 becomes 255 rather than 1.
    EXPECT_EQ(gray.picture.samples, (std::vector<uint8_t>{255, 0, 255, 0, 255, 0}));
    EXPECT_TRUE(gray.alpha.empty());

    // The row holds palette indices 1 and 0, so the first pixel takes the second colour. Samples
    // are planar, which makes the expected result red 40, 10, then green 50, 20, then blue 60, 30.
    RawPng palette = rawPng(2, 1, 8, PNG_COLOR_TYPE_PALETTE, {1, 0});
    palette.palette = {{10, 20, 30}, {40, 50, 60}};
    const StillImage rgb = readPng(asBytes(encodeRawPng(palette)), "palette.png");
    EXPECT_EQ(rgb.picture.format, (PictureFormat{ColorFamily::RGB, 8, 0, 0}));
    EXPECT_EQ(rgb.picture.samples, (std::vector<uint8_t>{40, 10, 50, 20, 60, 30}));
    EXPECT_TRUE(rgb.alpha.empty());

    // Alpha is given per palette entry, not per pixel: index 1 comes first in the row, so the
    // alpha plane reads 128, 0. The colour of the fully transparent entry must survive.
    palette.transparency = {0, 128};
    const StillImage rgba = readPng(asBytes(encodeRawPng(palette)), "palette.png");
    EXPECT_EQ(rgba.picture.samples, rgb.picture.samples);
    EXPECT_EQ(rgba.alpha, (std::vector<uint8_t>{128, 0}));
}

TEST(ToolPng, ReadsInterlacedSixteenBitPicturesInFull) {
    // At 9x9 all seven Adam7 passes contain pixels, and the size is not a multiple of the 8x8
    // pattern.
    RawPng raw = rawPng(9, 9, 16, PNG_COLOR_TYPE_RGB, {});
    raw.interlaced = true;
    for (int i = 0; i < 9 * 9 * 3; ++i) {
        raw.rows.push_back(static_cast<uint8_t>(i >> 8));  // big-endian in the file
        raw.rows.push_back(static_cast<uint8_t>(i));
    }
    const StillImage image = readPng(asBytes(encodeRawPng(raw)), "adam7.png");
    ASSERT_EQ(image.picture.format, (PictureFormat{ColorFamily::RGB, 16, 0, 0}));
    for (int plane = 0; plane < 3; ++plane) {
        const std::vector<uint8_t> bytes = planeBytesOf(image.picture, plane);
        for (int pixel = 0; pixel < 81; ++pixel) {
            // Sample i holds the value i in interleaved order, so pixel 10 has 30, 31 and 32 in
            // its three planes. Swapped bytes would read as 256 times the value, and a misplaced
            // pass as a wrong pixel.
            const int expected = pixel * 3 + plane;
            ASSERT_EQ(bytes[2 * pixel] | bytes[2 * pixel + 1] << 8, expected) << "plane " << plane << " pixel " << pixel;
        }
    }
}

TEST(ToolPng, RefusesDamagedFilesSayingWhere) {
    std::vector<uint8_t> pixels(16 * 16 * 3, 77);
    const std::vector<uint8_t> png = encodePng(splitChannels(pixels.data(), 16, 16, 3, 8));
    // The last 20 bytes are the 12-byte IEND chunk and the 8 bytes before it.
    const std::vector<uint8_t> truncated(png.begin(), png.end() - 20);
    EXPECT_NE(errorOf([&] { readPng(truncated, "cut.png"); }).find("cut.png, byte "), std::string::npos);
    std::vector<uint8_t> corrupt = png;
    // The signature takes 8 bytes, IHDR 25 and the next chunk's length and type 8, so data
    // directly after IHDR starts at byte 41.
    corrupt[45] ^= 0xff;  // inside the image data, so its checksum fails
    EXPECT_NE(errorOf([&] { readPng(corrupt, "bad.png"); }).find("bad.png, byte "), std::string::npos);
    std::vector<uint8_t> huge = png;
    // The width follows the signature, the chunk length and the chunk type, 8 + 4 + 4 bytes. Its
    // top byte is changed, turning 16 into 0x7f000010.
    huge[16] = 0x7f;  // IHDR width far beyond the limit
    EXPECT_NE(errorOf([&] { readPng(huge, "huge.png"); }), "");
}

TEST(ToolJpeg, ReadsGrayAndColourInTheirOwnFamily) {
    for (const int components : {1, 3}) {
        // Smooth ramps and a constant third channel lose little in JPEG, which is what makes the
        // narrow tolerance below possible. The ramps end at 8 * 23 = 184 and 12 * 15 = 180, so
        // nothing wraps.
        std::vector<uint8_t> pixels;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x)
                for (int c = 0; c < components; ++c)
                    pixels.push_back(static_cast<uint8_t>(c == 0 ? 8 * x : c == 1 ? 12 * y : 200));
        const StillImage image =
            readJpeg(encodeJpeg(splitChannels(pixels.data(), 24, 16, components, 8)), "test.jpg");
        EXPECT_EQ(image.picture.format,
                  (PictureFormat{components == 1 ? ColorFamily::GRAY : ColorFamily::RGB, 8, 0, 0}));
        EXPECT_EQ(image.picture.width, 24);
        EXPECT_EQ(image.picture.height, 16);
        EXPECT_TRUE(image.alpha.empty());
        const std::vector<uint8_t> back = joinChannels(image);
        ASSERT_EQ(back.size(), pixels.size());
        for (size_t i = 0; i < back.size(); ++i)
            ASSERT_NEAR(back[i], pixels[i], 8) << components << " components, sample " << i;
    }
}

TEST(ToolJpeg, RefusesTruncatedAndDamagedFiles) {
    const std::vector<uint8_t> pixels(32 * 32, 99);
    const std::vector<uint8_t> jpeg = encodeJpeg(splitChannels(pixels.data(), 32, 32, 1, 8));
    const std::vector<uint8_t> truncated(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2));
    EXPECT_NE(errorOf([&] { readJpeg(truncated, "cut.jpg"); }).find("cut.jpg, byte "), std::string::npos);
    // The start-of-image marker FF D8 is right, but no valid marker follows it.
    const std::vector<uint8_t> garbage = {0xff, 0xd8, 0xff, 0x00, 0x12, 0x34};
    EXPECT_NE(errorOf([&] { readJpeg(garbage, "bad.jpg"); }).find("bad.jpg, byte "), std::string::npos);
}

}  // namespace
}  // namespace hushlet::tool
