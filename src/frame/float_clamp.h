// The last step of the float pipeline: each sample into its plane's bounds.
#pragma once

namespace hushlet {

// v = min(max(v, low), high) with comparisons that turn NaN into low.
void clampPlane(float* plane, int stride, int width, int height, float low, float high);

}  // namespace hushlet
