/*
 * Paints one synthetic scene, smooth waves plus Gaussian noise, into planes of bytes, 16-bit words
 * or floats. Both makers hand paintScene a callback that turns a value in 0 .. 1 into a stored
 * sample and places it by the plane's padded stride. Each call seeds its own generator with the
 * same constant, so within one build equal arguments give equal pictures and runs at different
 * kernel levels can be compared.
 */
#include "bench_pictures.h"

#include <cmath>
#include <random>

namespace hushlet::bench {

namespace {

constexpr int ROW_ALIGNMENT = 64;
constexpr std::uint32_t NOISE_SEED = 2026;

// Rounds the row up to whole 64-byte units and returns samples, not bytes: 480 one-byte samples
// become 512, while 960 words fill 1920 bytes, exactly 30 units, and stay 960.
int paddedStride(int width, int sampleBytes) {
    const int rowBytes = (width * sampleBytes + ROW_ALIGNMENT - 1) / ROW_ALIGNMENT * ROW_ALIGNMENT;
    return rowBytes / sampleBytes;
}

// Scene value in 0 .. 1 at (x, y) of a width x height plane, noise added.
template <class Store>
void paintScene(int width, int height, std::mt19937& random, const Store& store) {
    std::normal_distribution<float> noise(0.0f, 0.03f);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(width);
            const float v = static_cast<float>(y) / static_cast<float>(height);
            const float scene = 0.5f + 0.3f * std::sin(6.0f * u) * std::cos(4.0f * v) + 0.1f * (u - v);
            // The scene alone stays within 0.1 .. 0.9, so only rare noise is clipped; the clamp
            // keeps value * peak within the sample's range.
            store(x, y, std::fmin(1.0f, std::fmax(0.0f, scene + noise(random))));
        }
    }
}

}  // namespace

std::vector<FrameFormat> frameFormats(bool brief) {
    const int scale = brief ? 4 : 1;
    // The 8-bit 4:2:0 format must stay first: the clip benchmark takes entry 0 and copies
    // plane.width bytes per row into an 8-bit 4:2:0 host frame.
    return {{"1080p-420-8bit", 1920 / scale, 1080 / scale, 1, SampleKind::Byte, 8},
            {"2160p-420-10bit", 3840 / scale, 2160 / scale, 1, SampleKind::Word, 10},
            {"1080p-444-float", 1920 / scale, 1080 / scale, 0, SampleKind::Float, 32}};
}

int bytesPerSample(SampleKind kind) {
    switch (kind) {
        case SampleKind::Byte:
            return 1;
        case SampleKind::Word:
            return 2;
        case SampleKind::Float:
            return 4;
    }
    return 1;
}

BenchFrame makeNoisyFrame(const FrameFormat& format) {
    // One generator runs on through all three planes, so each plane gets different noise.
    std::mt19937 random(NOISE_SEED);
    BenchFrame frame{format, {}};
    const int sampleBytes = bytesPerSample(format.kind);
    for (int i = 0; i < 3; ++i) {
        const int shift = i == 0 ? 0 : format.subsampling;
        BenchPlane plane{format.width >> shift, format.height >> shift, 0, {}};
        plane.stride = paddedStride(plane.width, sampleBytes);
        plane.bytes.assign(static_cast<std::size_t>(plane.stride) * static_cast<std::size_t>(plane.height) *
                               static_cast<std::size_t>(sampleBytes),
                           0);
        // Gives 255 for 8 bits and 1023 for 10. The cap at 16 keeps the shift valid for 32-bit
        // float, whose samples do not use peak.
        const float peak = static_cast<float>((1 << (format.bitsPerSample < 16 ? format.bitsPerSample : 16)) - 1);
        // Float chroma is centred on 0, as the filter's bounds for it expect.
        const float offset = format.kind == SampleKind::Float && i > 0 ? -0.5f : 0.0f;
        paintScene(plane.width, plane.height, random, [&](int x, int y, float value) {
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(plane.stride) +
                                   static_cast<std::size_t>(x);
            switch (format.kind) {
                case SampleKind::Byte:
                    plane.samples<std::uint8_t>()[at] = static_cast<std::uint8_t>(std::lround(value * peak));
                    break;
                case SampleKind::Word:
                    plane.samples<std::uint16_t>()[at] = static_cast<std::uint16_t>(std::lround(value * peak));
                    break;
                case SampleKind::Float:
                    plane.samples<float>()[at] = value + offset;
                    break;
            }
        });
        frame.planes.push_back(std::move(plane));
    }
    return frame;
}

BenchPlane makeNoisyFloatPlane(int width, int height) {
    std::mt19937 random(NOISE_SEED);
    BenchPlane plane{width, height, paddedStride(width, 4), {}};
    plane.bytes.assign(static_cast<std::size_t>(plane.stride) * static_cast<std::size_t>(height) * 4, 0);
    paintScene(width, height, random, [&](int x, int y, float value) {
        plane.samples<float>()[static_cast<std::size_t>(y) * static_cast<std::size_t>(plane.stride) +
                               static_cast<std::size_t>(x)] = 255.0f * value;
    });
    return plane;
}

}  // namespace hushlet::bench
