// The heart of every pipeline: one plane transformed, shrunk and rebuilt, with the
// working set's line buffers and level-size tables, by the kernels of the
// instance's instruction-set level.
#pragma once

#include <cstdint>

#include "filter_bank.h"
#include "kernels.h"
#include "working_set.h"

namespace hushlet {

struct DenoiseParameters {
    FilterBank bank;
    float threshold;
    float percent;
    int method;  // 0 hard, 1 soft, anything else garrote
    int nsteps;
    const Kernels* kernels;  // the instance's instruction-set level, chosen at creation
};

// A float plane in place.
void denoisePlane(float* plane, int stride, int width, int height, const DenoiseParameters& parameters,
                  const WorkingSet& set);

// The float pipeline's plane: source is the plane that plane was copied from;
// the result is clamped to low .. high. The portable level denoises plane in
// place; the others decompose source's rows into set.block and give the last
// level's rows to plane.
void denoiseFloatPlane(const float* source, float* plane, int stride, int width, int height, float low, float high,
                       const DenoiseParameters& parameters, const WorkingSet& set);

// The integer pipelines' plane: source samples into set.block, denoised there, and
// stored into destination rounded half up and clamped to 0 .. peak. Source, block
// and destination share the stride.
void denoiseSamples(const std::uint8_t* source, std::uint8_t* destination, int stride, int width, int height,
                    int peak, const DenoiseParameters& parameters, const WorkingSet& set);
void denoiseSamples(const std::uint16_t* source, std::uint16_t* destination, int stride, int width, int height,
                    int peak, const DenoiseParameters& parameters, const WorkingSet& set);

}  // namespace hushlet
