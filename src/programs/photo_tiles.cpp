/*
 * Turns a photograph into named test pictures at video sizes, as square tiles or as whole frames.
 * A photo that reaches the larger frame size on both sides is shrunk by area averaging until it
 * just covers a frame, and the overhang is cropped away; tiles are then cropped out of that frame.
 * Each frame is made from the photo itself, so the smaller one is not resampled twice. Other
 * photos are never rescaled. Each step returns a new picture and no state is kept between calls.
 */
#include "photo_tiles.h"

#include <algorithm>
#include <cmath>

#include "tool_errors.h"

namespace hushlet::tool {

namespace {

struct FrameSize {
    int width;
    int height;
    const char* name;
};

constexpr FrameSize FULL_HD = {1920, 1080, "1080p"};
constexpr FrameSize QUARTER_HD = {960, 540, "540p"};

// One line of n samples, every step apart, averaged into m < n samples: output i
// covers input [i × n / m, (i + 1) × n / m), partly covered samples by their share.
void averageLine(const double* in, std::ptrdiff_t inStep, int n, double* out, std::ptrdiff_t outStep, int m) {
    // For n = 5 and m = 2 the span is 2.5: output 0 takes samples 0 and 1 whole and half of sample
    // 2, output 1 the other half and samples 3 and 4.
    const double span = static_cast<double>(n) / m;
    for (int i = 0; i < m; ++i) {
        const double begin = i * span;
        const double end = begin + span;
        double sum = 0;
        // The test against n stops a read past the line when rounding puts the last end slightly
        // above n.
        for (int k = static_cast<int>(begin); k < n && k < end; ++k) {
            const double covered = std::min(end, k + 1.0) - std::max(begin, static_cast<double>(k));
            sum += covered * in[k * inStep];
        }
        out[i * outStep] = sum / span;
    }
}

// Scaled to cover the frame, then its centre cut out.
Picture frameOf(const Picture& photo, const FrameSize& frame) {
    // The larger ratio makes both sides reach the frame. A 4000 × 3000 photo for 1080p has ratios
    // 0.48 and 0.36, so it becomes 1920 × 1440 and loses 180 rows at top and bottom.
    const double scale = std::max(static_cast<double>(frame.width) / photo.width,
                                  static_cast<double>(frame.height) / photo.height);
    // The lower bound keeps rounding from leaving a side short of the frame, which would make the
    // crop offset negative.
    const int width = std::max(frame.width, static_cast<int>(std::lround(photo.width * scale)));
    const int height = std::max(frame.height, static_cast<int>(std::lround(photo.height * scale)));
    const Picture scaled = downscalePicture(photo, width, height);
    return cropPicture(scaled, (width - frame.width) / 2, (height - frame.height) / 2, frame.width, frame.height);
}

}  // namespace

// Averages along rows first, then down columns. The intermediate has the new width but the old
// height, and stays in double so that samples are rounded only once, at the end.
Picture downscalePicture(const Picture& picture, int width, int height) {
    Picture result;
    result.format = picture.format;
    result.width = width;
    result.height = height;
    result.samples.resize(pictureBytes(result.format, width, height));
    const size_t inArea = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
    std::vector<double> in(inArea);
    std::vector<double> rows(static_cast<size_t>(width) * static_cast<size_t>(picture.height));
    std::vector<double> out(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int plane = 0; plane < countPlanes(picture.format); ++plane) {
        std::copy_n(planeData(picture, plane), inArea, in.begin());
        for (int y = 0; y < picture.height; ++y)
            averageLine(in.data() + static_cast<size_t>(y) * static_cast<size_t>(picture.width), 1, picture.width,
                        rows.data() + static_cast<size_t>(y) * static_cast<size_t>(width), 1, width);
        for (int x = 0; x < width; ++x)
            averageLine(rows.data() + x, width, picture.height, out.data() + x, width, height);
        uint8_t* target = planeData(result, plane);
        for (size_t i = 0; i < out.size(); ++i)
            target[i] = static_cast<uint8_t>(std::clamp(std::lround(out[i]), 0L, 255L));
    }
    return result;
}

// The rectangle must lie inside the picture, as nothing here checks it. The same offsets serve
// every plane, so planes must all be full size.
Picture cropPicture(const Picture& picture, int left, int top, int width, int height) {
    Picture result;
    result.format = picture.format;
    result.width = width;
    result.height = height;
    result.samples.resize(pictureBytes(result.format, width, height));
    for (int plane = 0; plane < countPlanes(picture.format); ++plane) {
        for (int y = 0; y < height; ++y)
            std::copy_n(planeData(picture, plane) + static_cast<size_t>(top + y) * static_cast<size_t>(picture.width) +
                            left,
                        width, planeData(result, plane) + static_cast<size_t>(y) * static_cast<size_t>(width));
    }
    return result;
}

std::vector<PhotoTile> cutPhotoTiles(const Picture& photo, const std::string& name) {
    if (photo.width < TILE_SIDE || photo.height < TILE_SIDE)
        throw ToolError(name + ": smaller than a tile of " + std::to_string(TILE_SIDE) + " × " +
                        std::to_string(TILE_SIDE));
    const auto tile = [](const Picture& frame, int centreX) {
        return cropPicture(frame, centreX - TILE_SIDE / 2, (frame.height - TILE_SIDE) / 2, TILE_SIDE, TILE_SIDE);
    };
    // One short side is enough to land here: a 1080 × 1920 portrait gives a single tile at its own
    // scale.
    if (photo.width < FULL_HD.width || photo.height < FULL_HD.height)
        return {{name, tile(photo, photo.width / 2)}};
    const Picture full = frameOf(photo, FULL_HD);
    const Picture quarter = frameOf(photo, QUARTER_HD);
    const std::string fullName = name + " " + FULL_HD.name;
    // Centres at 640 and 1280 give columns 384 to 895 and 1024 to 1535, so the two tiles share no
    // samples.
    return {{fullName + " left", tile(full, full.width / 3)},
            {fullName + " right", tile(full, full.width * 2 / 3)},
            {name + " " + QUARTER_HD.name, tile(quarter, quarter.width / 2)}};
}

// Unlike cutPhotoTiles, sets no minimum size.
std::vector<PhotoTile> photoFrames(const Picture& photo, const std::string& name) {
    if (photo.width < FULL_HD.width || photo.height < FULL_HD.height)
        return {{name, photo}};
    return {{name + " " + FULL_HD.name, frameOf(photo, FULL_HD)},
            {name + " " + QUARTER_HD.name, frameOf(photo, QUARTER_HD)}};
}

}  // namespace hushlet::tool
