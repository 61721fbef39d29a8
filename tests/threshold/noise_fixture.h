// Gray pictures of known noise for the tests of the estimate and of the
// automatic threshold: Gaussian noise of a given deviation (in 8-bit steps,
// scaled to the depth) over a flat level, over texture with edges, over fine
// detail with a few flat patches, over fine texture with no flat part, over
// black and white that clip it, or over a picture nearly all near black.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "picture.h"

namespace hushlet::tool::testing {

enum class Scene { FLAT, TEXTURED, DETAILED, FINE_TEXTURE, CLIPPED, NEAR_BLACK };

// On the 8-bit scale; above 255 is the depth's white.
inline double sceneAt(Scene scene, int x, int y) {
    switch (scene) {
    case Scene::FLAT:
        return 128;
    case Scene::TEXTURED: {
        // Waves of a few periods, blocks with hard edges, a ramp.
        const double waves = 40 * std::sin(x / 3.0) * std::cos(y / 5.0);
        const double blocks = ((x / 24 + y / 24) & 1) != 0 ? 30 : -30;
        return 110 + waves + blocks + 0.1 * (x - y);
    }
    case Scene::DETAILED:
        // Detail at the finest scale everywhere but a tenth of the picture.
        if (x % 128 < 40 && y % 128 < 40)
            return 128;
        return 128 + 60 * std::sin(2.9 * x) * std::sin(2.7 * y);
    case Scene::FINE_TEXTURE: {
        // Texture at the finest scales everywhere, along rows, columns and the
        // diagonals alike, whose strength varies over the picture, as in foliage.
        const double strength = 2 + 1.5 * std::sin(x / 23.0) * std::sin(y / 17.0);
        return 128 + strength * (std::sin(2.6 * x + 0.5 * y) + std::sin(0.4 * x + 2.5 * y) +
                                 0.5 * std::sin(2.3 * x - 2.2 * y));
    }
    case Scene::NEAR_BLACK:
        // A dark level that noise clips, but for a grey corner of a few blocks.
        return x < 240 || y < 160 ? 12 : 128;
    case Scene::CLIPPED:
        // Black on the left half, white and grey on the right.
        if (x < 128)
            return 0;
        return y < 96 ? 1000 : 110;
    }
    return 0;
}

inline Picture makeNoisyScene(Scene scene, int bits, int width, int height, double sigma, uint32_t seed) {
    Picture picture;
    picture.format = {ColorFamily::GRAY, bits, 0, 0};
    picture.width = width;
    picture.height = height;
    picture.samples.resize(pictureBytes(picture.format, width, height));
    const double scale = std::ldexp(1.0, bits - 8);
    const long peak = (1L << bits) - 1;
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, sigma * scale);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const long value = std::clamp(std::lround(sceneAt(scene, x, y) * scale + noise(random)), 0L, peak);
            const size_t index = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            if (bits > 8) {
                picture.samples[2 * index] = static_cast<uint8_t>(value & 0xff);
                picture.samples[2 * index + 1] = static_cast<uint8_t>(value >> 8);
            } else {
                picture.samples[index] = static_cast<uint8_t>(value);
            }
        }
    }
    return picture;
}

}  // namespace hushlet::tool::testing
