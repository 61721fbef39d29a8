#include "sample_scene.h"

#include <algorithm>

namespace hushlet::tool {

namespace {

struct Sample {
    int y;
    int u;
    int v;
};

bool inBox(int x, int y, int left, int top, int right, int bottom) {
    return x >= left && x < right && y >= top && y < bottom;
}

// The scene at a luma position; chroma takes the value at the top left of its block.
Sample sampleAt(int x, int y, int width, int height, int frame) {
    Sample s{32 + 176 * (x + y) / (width + height - 2), 96 + 64 * x / width, 96 + 64 * y / height};
    if (inBox(x, y, width / 16, height / 8, width * 5 / 16, height / 2))
        s = {40, 150, 110};
    if (inBox(x, y, width * 11 / 16, height / 8, width * 15 / 16, height * 3 / 8))
        s = {220, 100, 150};
    if (inBox(x, y, width / 16, height * 5 / 8, width * 5 / 16, height * 15 / 16))
        s.y = ((x / 3 + y / 3) & 1) ? 150 : 70;  // fine checkerboard
    const int rx = x - width * 13 / 16;
    const int ry = y - height * 3 / 4;
    if (rx * rx + ry * ry < height * height / 36)
        s.y = (((rx * rx + ry * ry) / 300 + frame) & 1) ? 190 : 100;  // rings, finer outwards
    const int dx = x - (width * 3 / 8 + 4 * frame);
    const int dy = y - height / 2;
    const int radius = height / 6;
    if (dx * dx + dy * dy < radius * radius)
        s = {180, 80, 170};
    return s;
}

// splitmix64: small, fast, and the same everywhere.
uint64_t nextRandom(uint64_t& state) {
    uint64_t z = (state += 0x9e3779b97f4a7c15);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
}

// Twelve uniform variables of 16 bits summed: mean 12 × 32767.5, standard
// deviation 65536 × sqrt(12 / 12), close enough to normal for noise.
int64_t nextGaussianFixed16(uint64_t& state) {
    const uint64_t a = nextRandom(state);
    const uint64_t b = nextRandom(state);
    const uint64_t c = nextRandom(state);
    int64_t sum = 0;
    for (const uint64_t word : {a, b, c}) {
        for (int shift = 0; shift < 64; shift += 16)
            sum += static_cast<int64_t>((word >> shift) & 0xffff);
    }
    return 2 * sum - 12 * 65535;  // twice the centred sum: an integer, with deviation 2 × 65536
}

}  // namespace

Picture makeSampleScene(int width, int height, int frame) {
    Picture picture;
    picture.format = {ColorFamily::YUV, 8, 1, 1};
    picture.width = width;
    picture.height = height;
    picture.samples.resize(pictureBytes(picture.format, width, height));
    uint8_t* luma = planeData(picture, 0);
    uint8_t* cb = planeData(picture, 1);
    uint8_t* cr = planeData(picture, 2);
    const int chromaWidth = planeWidth(picture.format, width, 1);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Sample s = sampleAt(x, y, width, height, frame);
            luma[y * width + x] = static_cast<uint8_t>(s.y);
            if (x % 2 == 0 && y % 2 == 0) {
                cb[(y / 2) * chromaWidth + x / 2] = static_cast<uint8_t>(s.u);
                cr[(y / 2) * chromaWidth + x / 2] = static_cast<uint8_t>(s.v);
            }
        }
    }
    return picture;
}

void addGaussianNoise(Picture& picture, int sigma, uint64_t seed) {
    uint64_t state = seed;
    for (uint8_t& sample : picture.samples) {
        // noise × sigma in units of 1 / 131072, rounded to the nearest step.
        const int64_t scaled = nextGaussianFixed16(state) * sigma;
        const int64_t noise = (scaled + 65536) >> 17;
        sample = static_cast<uint8_t>(std::clamp<int64_t>(sample + noise, 0, 255));
    }
}

}  // namespace hushlet::tool
