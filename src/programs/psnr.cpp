/*
 * Adds up squared sample differences between pictures and turns the total into decibels. The
 * caller owns the total: addSquaredError feeds it plane by plane through addPlaneSquaredError, and
 * psnrOf reads it at the end. The peak follows the bit depth of the last plane added, so one total
 * must gather a single bit depth.
 */
#include "psnr.h"

#include <cmath>
#include <limits>

namespace hushlet::tool {

namespace {

// Wide samples have their low byte first: 0x34, 0x12 reads as 0x1234.
int sampleAt(const uint8_t* samples, size_t index, bool wide) {
    return wide ? samples[2 * index] | samples[2 * index + 1] << 8 : samples[index];
}

}  // namespace

void addSquaredError(const Picture& reference, const Picture& test, SquaredErrorTotal& total) {
    for (int plane = 0; plane < countPlanes(reference.format); ++plane)
        addPlaneSquaredError(reference, test, plane, total);
}

void addPlaneSquaredError(const Picture& reference, const Picture& test, int plane, SquaredErrorTotal& total) {
    const bool wide = bytesPerSample(reference.format) == 2;
    const size_t count = planeBytes(reference.format, reference.width, reference.height, plane) / (wide ? 2 : 1);
    const uint8_t* expected = planeData(reference, plane);
    const uint8_t* actual = planeData(test, plane);
    double sum = 0;
    for (size_t i = 0; i < count; ++i) {
        const double difference = sampleAt(expected, i, wide) - sampleAt(actual, i, wide);
        sum += difference * difference;
    }
    total.sum += sum;
    total.samples += count;
    total.bitsPerSample = reference.format.bitsPerSample;
}

double psnrOf(const SquaredErrorTotal& total) {
    // This also covers a total without samples, where the division below would be 0 / 0.
    if (total.sum == 0)
        return std::numeric_limits<double>::infinity();
    const double peak = static_cast<double>((1 << total.bitsPerSample) - 1);
    const double meanSquaredError = total.sum / static_cast<double>(total.samples);
    return 10 * std::log10(peak * peak / meanSquaredError);
}

}  // namespace hushlet::tool
