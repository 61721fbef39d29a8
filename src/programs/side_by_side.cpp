/*
 * Joins pictures into one wide 8-bit image. composeSideBySide takes the slot size and the colour
 * family from the first picture, allocates the target and has drawAt fill one slot per picture.
 * drawAt goes pixel by pixel: sampleAt fetches each plane's value at 8 bits, and YUV passes
 * through convertToRgb. The list must not be empty, and the pictures must share one format and
 * size.
 */
#include "side_by_side.h"

#include <algorithm>

namespace hushlet::tool {

namespace {

int sampleAt(const Picture& picture, int plane, int x, int y) {
    const PictureFormat& format = picture.format;
    // Chroma is repeated, not interpolated: with subSamplingW at 1, columns 6 and 7 both read
    // chroma column 3.
    const int px = plane == 0 ? x : x >> format.subSamplingW;
    const int py = plane == 0 ? y : y >> format.subSamplingH;
    const uint8_t* row = planeData(picture, plane) + static_cast<size_t>(py) * planeRowBytes(format, picture.width, plane);
    if (bytesPerSample(format) == 1)
        return row[px];
    const int wide = row[2 * px] | row[2 * px + 1] << 8;
    // Drops the extra low bits: 1023 at 10 bits becomes 1023 >> 2 = 255.
    return wide >> (format.bitsPerSample - 8);
}

uint8_t clampByte(int value) {
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// BT.601, limited range, in the usual 8-bit fixed point.
void convertToRgb(int y, int cb, int cr, uint8_t* rgb) {
    // Luma 16..235 is stretched to 0..255: y = 235 with neutral chroma gives (298 × 219 + 128) >>
    // 8 = 255.
    const int c = 298 * (y - 16);
    const int d = cb - 128;
    const int e = cr - 128;
    // The 128 rounds the shift to nearest; strong chroma can leave 0..255, hence the clamp.
    rgb[0] = clampByte((c + 409 * e + 128) >> 8);
    rgb[1] = clampByte((c - 100 * d - 208 * e + 128) >> 8);
    rgb[2] = clampByte((c + 516 * d + 128) >> 8);
}

void drawAt(const Picture& from, Picture& to, int offsetX) {
    const bool yuv = from.format.family == ColorFamily::YUV;
    const int planes = countPlanes(to.format);
    for (int y = 0; y < from.height; ++y) {
        for (int x = 0; x < from.width; ++x) {
            uint8_t pixel[3];
            if (yuv)
                convertToRgb(sampleAt(from, 0, x, y), sampleAt(from, 1, x, y), sampleAt(from, 2, x, y), pixel);
            else
                for (int p = 0; p < planes; ++p)
                    pixel[p] = static_cast<uint8_t>(sampleAt(from, p, x, y));
            for (int p = 0; p < planes; ++p)
                planeData(to, p)[static_cast<size_t>(y) * static_cast<size_t>(to.width) + static_cast<size_t>(offsetX + x)] =
                    pixel[p];
        }
    }
}

}  // namespace

StillImage composeSideBySide(const std::vector<const Picture*>& pictures) {
    StillImage image;
    Picture& picture = image.picture;
    const Picture& first = *pictures.front();
    // No subsampling in the target, so drawAt can use one index for each of its planes.
    picture.format = {first.format.family == ColorFamily::GRAY ? ColorFamily::GRAY : ColorFamily::RGB, 8, 0, 0};
    picture.width = first.width * static_cast<int>(pictures.size());
    picture.height = first.height;
    picture.samples.resize(pictureBytes(picture.format, picture.width, picture.height));
    for (size_t i = 0; i < pictures.size(); ++i)
        drawAt(*pictures[i], picture, static_cast<int>(i) * first.width);
    return image;
}

}  // namespace hushlet::tool
