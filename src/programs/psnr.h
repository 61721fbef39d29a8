// Peak signal-to-noise ratio over every sample of every plane, summed over
// as many picture pairs as are added.
#pragma once

#include <cstdint>

#include "picture.h"

namespace hushlet::tool {

struct SquaredErrorTotal {
    double sum = 0;
    uint64_t samples = 0;
    int bitsPerSample = 8;
};

// reference and test of one format and size: every plane, or the one given.
void addSquaredError(const Picture& reference, const Picture& test, SquaredErrorTotal& total);
void addPlaneSquaredError(const Picture& reference, const Picture& test, int plane, SquaredErrorTotal& total);

// In decibels; infinity when nothing differs.
double psnrOf(const SquaredErrorTotal& total);

}  // namespace hushlet::tool
