// A synthetic test scene for the demo and the tests: gradients, hard-edged
// shapes, fine texture and a moving disc, in 8-bit 4:2:0 of limited range, and
// Gaussian noise to spoil it with. Integer arithmetic throughout, so the same
// seed gives the same bytes on every machine.
#pragma once

#include <cstdint>

#include "picture.h"

namespace hushlet::tool {

constexpr uint64_t SAMPLE_NOISE_SEED = 0x5eed'4b1e'2026'0005;

// frame moves the disc and turns the rings. width and height even, at least 16.
Picture makeSampleScene(int width, int height, int frame);

// Adds noise of standard deviation sigma (in 8-bit steps) to every sample of an
// 8-bit picture, clamped to 0..255.
void addGaussianNoise(Picture& picture, int sigma, uint64_t seed);

}  // namespace hushlet::tool
