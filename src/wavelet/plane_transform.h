// The multi-level two-dimensional transform of a float plane, in place.
#pragma once

#include "filter_bank.h"

namespace hushlet {

void decomposePlane(float* plane, int stride, int width, int height, int nsteps, float* tempIn, float* tempOut,
                    const FilterBank& bank);

// Fills the four level-size tables (nsteps entries each) for this plane, then
// runs the inverse, coarsest level first.
void reconstructPlane(float* plane, int stride, int width, int height, int nsteps, float* tempIn, float* tempOut,
                      float* temp2, int* lowWidths, int* highWidths, int* lowHeights, int* highHeights,
                      const FilterBank& bank);

}  // namespace hushlet
