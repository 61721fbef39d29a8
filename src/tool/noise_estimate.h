// The noise of a picture's planes, estimated as wavelet denoising does: the
// median magnitude of the finest diagonal detail band of the filter's own 9/7
// transform, over 0.6745. Texture and edges hardly move the median, since the
// diagonal band of natural pictures is mostly noise.
#pragma once

#include <cstdint>
#include <vector>

#include "picture.h"

namespace hushlet::tool {

// Transforms a packed plane in place over levels with the filter's own 9/7
// transform; both sides at least MIN_TRANSFORM_SIDE.
constexpr int MIN_TRANSFORM_SIDE = 5;
void decomposeSamples(std::vector<float>& plane, int width, int height, int levels);

// The standard deviation of white Gaussian noise in a packed float plane, in its
// own units; 0 for a plane narrower or lower than MIN_TRANSFORM_SIDE. The plane
// is transformed in place.
double estimatePlaneNoise(std::vector<float>& plane, int width, int height);

// Of each of the given planes of picture, on the 8-bit scale (a 10-bit picture's
// estimate is divided by 4). Plane indices must be those of the picture.
std::vector<double> estimatePictureNoise(const Picture& picture, const std::vector<int>& planes);

}  // namespace hushlet::tool
