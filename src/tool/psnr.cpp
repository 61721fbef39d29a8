/*
 * Adds up squared sample differences over as many pictures as the caller passes, then turns the
 * total into one PSNR in decibels.
 */
#include "psnr.h"

#include <cmath>
#include <limits>

namespace hushlet::tool {

namespace {

int sampleAt(const uint8_t* samples, size_t index, bool wide) {
    // Wide samples are two bytes, low byte first: 0x34 0x12 reads as 0x1234.
    return wide ? samples[2 * index] | samples[2 * index + 1] << 8 : samples[index];
}

}  // namespace

void addSquaredError(const Picture& reference, const Picture& test, SquaredErrorTotal& total) {
    const bool wide = bytesPerSample(reference.format) == 2;
    // The count comes from reference alone, so test must hold at least as many samples of the same
    // width.
    const size_t count = reference.samples.size() / (wide ? 2 : 1);
    double sum = 0;
    for (size_t i = 0; i < count; ++i) {
        const double difference = sampleAt(reference.samples.data(), i, wide) - sampleAt(test.samples.data(), i, wide);
        sum += difference * difference;
    }
    total.sum += sum;
    total.samples += count;
    total.bitsPerSample = reference.format.bitsPerSample;
}

double psnrOf(const SquaredErrorTotal& total) {
    // Without this, identical pictures would divide by zero below, and an empty total would give 0
    // / 0.
    if (total.sum == 0)
        return std::numeric_limits<double>::infinity();
    const double peak = static_cast<double>((1 << total.bitsPerSample) - 1);
    const double meanSquaredError = total.sum / static_cast<double>(total.samples);
    return 10 * std::log10(peak * peak / meanSquaredError);
}

}  // namespace hushlet::tool
