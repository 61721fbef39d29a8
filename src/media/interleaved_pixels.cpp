/*
 * Copies samples between packed pixels, whose channels lie side by side, and separate planes. Both
 * directions take one channel at a time, the colours first and alpha last, and step through the
 * packed side by whole pixels. Samples move as bytes, so 8 and 16 bits share one path and keep
 * their byte order.
 */
#include "interleaved_pixels.h"

#include <cstring>

namespace hushlet::tool {

StillImage splitChannels(const uint8_t* pixels, int width, int height, int channels, int bitsPerSample) {
    StillImage image;
    const bool hasAlpha = channels == 2 || channels == 4;
    const int colours = hasAlpha ? channels - 1 : channels;
    // One colour left beside alpha means gray: 2 channels give a gray plane and alpha, 4 give RGB
    // and alpha.
    image.picture.format = {colours == 1 ? ColorFamily::GRAY : ColorFamily::RGB, bitsPerSample, 0, 0};
    image.picture.width = width;
    image.picture.height = height;
    image.picture.samples.resize(pictureBytes(image.picture.format, width, height));
    const size_t sampleBytes = static_cast<size_t>(bytesPerSample(image.picture.format));
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (hasAlpha)
        image.alpha.resize(count * sampleBytes);
    // For 16-bit RGBA a pixel takes 8 bytes, so channel 1 is read from bytes 2, 10, 18 and so on.
    const size_t pixelBytes = sampleBytes * static_cast<size_t>(channels);
    for (int c = 0; c < channels; ++c) {
        uint8_t* plane = c < colours ? planeData(image.picture, c) : image.alpha.data();
        const uint8_t* from = pixels + static_cast<size_t>(c) * sampleBytes;
        for (size_t i = 0; i < count; ++i)
            std::memcpy(plane + i * sampleBytes, from + i * pixelBytes, sampleBytes);
    }
    return image;
}

int countChannels(const StillImage& image) {
    return countPlanes(image.picture.format) + (image.alpha.empty() ? 0 : 1);
}

std::vector<uint8_t> joinChannels(const StillImage& image) {
    const Picture& picture = image.picture;
    const int channels = countChannels(image);
    const int colours = countPlanes(picture.format);
    const size_t sampleBytes = static_cast<size_t>(bytesPerSample(picture.format));
    const size_t count = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
    const size_t pixelBytes = sampleBytes * static_cast<size_t>(channels);
    // Each plane is read as width × height samples, so the picture must not have subsampled
    // chroma.
    std::vector<uint8_t> pixels(count * pixelBytes);
    for (int c = 0; c < channels; ++c) {
        const uint8_t* plane = c < colours ? planeData(picture, c) : image.alpha.data();
        uint8_t* to = pixels.data() + static_cast<size_t>(c) * sampleBytes;
        for (size_t i = 0; i < count; ++i)
            std::memcpy(to + i * pixelBytes, plane + i * sampleBytes, sampleBytes);
    }
    return pixels;
}

}  // namespace hushlet::tool
