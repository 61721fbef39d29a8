// The three shrinkage rules, applied in place to a decomposed plane.
#pragma once

namespace hushlet {

void shrinkHard(float* plane, int stride, int width, int height, float threshold, float percent);
// Spares the coarsest approximation block of the nsteps-level pyramid.
void shrinkSoft(float* plane, int stride, int width, int height, int nsteps, float threshold, float percent);
void shrinkGarrote(float* plane, int stride, int width, int height, float threshold, float percent);

}  // namespace hushlet
