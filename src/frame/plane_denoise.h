// The heart of every pipeline: one float plane transformed, shrunk and rebuilt in
// place, with the working set's line buffers and level-size tables.
#pragma once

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

void denoisePlane(float* plane, int stride, int width, int height, const DenoiseParameters& parameters,
                  const WorkingSet& set);

}  // namespace hushlet
