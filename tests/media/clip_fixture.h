// Small YUV4MPEG2 clips made in the tests: a gradient with pseudo-random noise in
// every plane, so that the filter has something to remove and a mistake in the
// byte order of deep samples shows as a gross change.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "byte_input.h"
#include "picture.h"
#include "y4m_header.h"
#include "y4m_reader.h"

namespace hushlet::tool::testing {

// One generator runs through the planes in order, so a plane's noise depends on the seed and on
// the sizes of the planes before it.
inline Picture makeNoisyPicture(const PictureFormat& format, int width, int height, uint32_t seed) {
    Picture picture;
    picture.format = format;
    picture.width = width;
    picture.height = height;
    picture.samples.resize(pictureBytes(format, width, height));
    const int peak = (1 << format.bitsPerSample) - 1;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-peak / 16, peak / 16);
    for (int plane = 0; plane < countPlanes(format); ++plane) {
        const int w = planeWidth(format, width, plane);
        const int h = planeHeight(format, height, plane);
        uint8_t* data = planeData(picture, plane);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // The gradient climbs from a quarter of peak to just under three quarters, which
                // leaves room for the noise: at 8 bits that is 63 to at most 190, give or take 15,
                // so values stay within 48 and 205.
                const int value = std::clamp(peak / 4 + peak * (x + y) / (2 * (w + h)) + noise(random), 0, peak);
                const size_t index = static_cast<size_t>(y * w + x);
                if (bytesPerSample(format) == 1) {
                    data[index] = static_cast<uint8_t>(value);
                } else {
                    // Deep samples are stored low byte first, so a 10-bit 0x2A7 becomes A7 02.
                    data[2 * index] = static_cast<uint8_t>(value & 0xff);
                    data[2 * index + 1] = static_cast<uint8_t>(value >> 8);
                }
            }
        }
    }
    return picture;
}

// frameParameters[i] follows FRAME on frame i's line; its size sets the length.
inline std::string makeClip(const std::string& headerLine, const std::vector<std::string>& frameParameters,
                            uint32_t seed = 1) {
    // Size and format come from the header line itself, so the frames always fit what the clip
    // declares.
    const Y4mHeader header = parseY4mHeader(headerLine);
    std::string clip = headerLine + "\n";
    for (size_t i = 0; i < frameParameters.size(); ++i) {
        // Each frame gets its own seed, so the gradient stays still while the noise changes from
        // frame to frame.
        const Picture picture =
            makeNoisyPicture(header.format, header.width, header.height, seed + static_cast<uint32_t>(i));
        // Nothing is put between FRAME and the parameters, so a string that isn't empty must bring
        // its own leading space.
        clip += "FRAME" + frameParameters[i] + "\n";
        clip.append(picture.samples.begin(), picture.samples.end());
    }
    return clip;
}

struct Clip {
    Y4mHeader header;
    std::vector<Y4mFrame> frames;
};

inline Clip readClip(const std::string& path) {
    ByteInput input(path);
    Clip clip{readY4mHeader(input), {}};
    Y4mFrame frame;
    // The number of frames read so far serves as the index of the next one. The same frame object
    // is refilled each time, and push_back stores a copy.
    while (readY4mFrame(input, clip.header, static_cast<int>(clip.frames.size()), frame))
        clip.frames.push_back(frame);
    return clip;
}

inline std::vector<uint8_t> planeOf(const Picture& picture, int plane) {
    const uint8_t* data = planeData(picture, plane);
    return {data, data + planeBytes(picture.format, picture.width, picture.height, plane)};
}

inline int sampleOf(const std::vector<uint8_t>& plane, size_t index, int bitsPerSample) {
    // The index counts samples, not bytes: at 16 bits, sample 1 is made of bytes 2 and 3.
    return bitsPerSample > 8 ? plane[2 * index] | plane[2 * index + 1] << 8 : plane[index];
}

}  // namespace hushlet::tool::testing
