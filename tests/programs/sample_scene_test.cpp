/*
 * Checks the picture helpers of the command-line tool: the generated scene, the noise added to it,
 * the PSNR measure and the side-by-side image. Pictures are built in memory as packed bytes, with
 * samples above eight bits held as two bytes, low byte first. The expected figures are worked out
 * by hand from the sample values, except for the noisy scene, which is pinned by a hash of its
 * bytes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "psnr.h"
#include "sample_scene.h"
#include "side_by_side.h"

namespace hushlet::tool {
namespace {

// Folds the whole buffer into one number, in order, so a changed or swapped byte shows without
// storing the picture in the test.
uint64_t hashBytes(const std::vector<uint8_t>& bytes) {
    uint64_t hash = 0xcbf29ce484222325;  // FNV-1a
    for (const uint8_t byte : bytes)
        hash = (hash ^ byte) * 0x100000001b3;
    return hash;
}

TEST(ToolSampleScene, IsTheSameEverywhereAndMoves) {
    Picture first = makeSampleScene(64, 48, 0);
    EXPECT_EQ(first.format, (PictureFormat{ColorFamily::YUV, 8, 1, 1}));
    // 4:2:0 has a full plane and two quarter planes: 3072 + 768 + 768 = 4608 bytes.
    EXPECT_EQ(first.samples.size(), 64u * 48u * 3u / 2u);
    EXPECT_EQ(makeSampleScene(64, 48, 0).samples, first.samples);
    EXPECT_NE(makeSampleScene(64, 48, 1).samples, first.samples);
    addGaussianNoise(first, 10, SAMPLE_NOISE_SEED);
    // Integer arithmetic only: these bytes must not change from one machine or
    // compiler to the next, or the demo's figures would.
    EXPECT_EQ(hashBytes(first.samples), 0x351a6937b35f69a5u) << std::hex << hashBytes(first.samples);
}

TEST(ToolSampleScene, NoiseHasTheAskedDeviation) {
    Picture flat;
    flat.format = {ColorFamily::GRAY, 8, 0, 0};
    flat.width = 256;
    flat.height = 256;
    // Mid-grey leaves more than twelve deviations of room on either side, so clipping at 0 or 255
    // cannot narrow the measured spread.
    flat.samples.assign(256 * 256, 128);
    addGaussianNoise(flat, 10, 1);
    double sum = 0;
    double squares = 0;
    for (const uint8_t sample : flat.samples) {
        sum += sample - 128;
        squares += (sample - 128) * (sample - 128);
    }
    const double count = static_cast<double>(flat.samples.size());
    // Over 65536 samples the mean of such noise strays by about 10 / 256 = 0.04 and the deviation
    // by about 0.03, so both margins are wide enough for a fair generator.
    EXPECT_NEAR(sum / count, 0.0, 0.1);
    EXPECT_NEAR(std::sqrt(squares / count), 10.0, 0.2);
}

Picture grayPicture(int bits, std::vector<uint8_t> samples, int width) {
    Picture picture;
    picture.format = {ColorFamily::GRAY, bits, 0, 0};
    picture.width = width;
    // The height follows from the byte count, so samples must be read before the move below
    // empties it. Four bytes at width 2 make two rows in eight bits but one row in ten.
    picture.height = static_cast<int>(samples.size()) / width / bytesPerSample(picture.format);
    picture.samples = std::move(samples);
    return picture;
}

TEST(ToolPsnr, MeasuresAgainstThePeakOfTheDepth) {
    const Picture reference = grayPicture(8, {10, 20, 30, 40}, 2);
    SquaredErrorTotal same;
    addSquaredError(reference, reference, same);
    // No error at all means dividing by zero in the ratio, and the result is expected to be
    // infinite.
    EXPECT_TRUE(std::isinf(psnrOf(same)));

    SquaredErrorTotal offByOne;
    addSquaredError(reference, grayPicture(8, {11, 19, 31, 39}, 2), offByOne);
    // Each sample is off by one in either direction, so the mean squared error is 1 and only the
    // peak of 255 remains.
    EXPECT_NEAR(psnrOf(offByOne), 20 * std::log10(255.0), 1e-9);

    // 10-bit samples, little-endian: 0x0100 against 0x0104, an error of 4 on one of two.
    SquaredErrorTotal deep;
    addSquaredError(grayPicture(10, {0x00, 0x01, 0x00, 0x00}, 2), grayPicture(10, {0x04, 0x01, 0x00, 0x00}, 2), deep);
    // The squared error of 16 is spread over two samples, which gives the 8 in the formula.
    EXPECT_NEAR(psnrOf(deep), 10 * std::log10(1023.0 * 1023.0 / 8.0), 1e-9);
}

TEST(ToolSideBySide, PutsThePicturesNextToEachOtherInRgb) {
    Picture black;
    black.format = {ColorFamily::YUV, 10, 1, 1};
    black.width = 2;
    black.height = 2;
    // 10-bit limited range: black is Y 64, neutral chroma 512.
    black.samples = {64, 0, 64, 0, 64, 0, 64, 0, 0, 2, 0, 2};
    Picture white = black;
    for (int i = 0; i < 4; ++i) {
        // 940 is 0x3AC, stored as 0xAC and then 0x03. Just the four luma samples are replaced; the
        // chroma bytes copied from black stay neutral.
        white.samples[2 * i] = 940 & 0xff;
        white.samples[2 * i + 1] = 940 >> 8;
    }
    const StillImage image = composeSideBySide({&black, &white});
    EXPECT_EQ(image.picture.format, (PictureFormat{ColorFamily::RGB, 8, 0, 0}));
    EXPECT_EQ(image.picture.width, 4);
    EXPECT_EQ(image.picture.height, 2);
    for (int plane = 0; plane < 3; ++plane)
        EXPECT_EQ(std::vector<uint8_t>(planeData(image.picture, plane), planeData(image.picture, plane) + 8),
                  (std::vector<uint8_t>{0, 0, 255, 255, 0, 0, 255, 255}));

    const Picture a = grayPicture(8, {1, 2}, 1);
    const Picture b = grayPicture(8, {3, 4}, 1);
    const Picture c = grayPicture(8, {5, 6}, 1);
    const StillImage gray = composeSideBySide({&a, &b, &c});
    EXPECT_EQ(gray.picture.format.family, ColorFamily::GRAY);
    // Rows are joined across the pictures, not picture after picture: the first row takes 1, 3 and
    // 5, the second 2, 4 and 6. Grey input also stays grey instead of becoming RGB.
    EXPECT_EQ(gray.picture.samples, (std::vector<uint8_t>{1, 3, 5, 2, 4, 6}));
}

}  // namespace
}  // namespace hushlet::tool
