// The three rules as a table that each instruction set fills; every table gives
// the same results bit for bit.
#pragma once

namespace hushlet {

struct ShrinkKernels {
    void (*hard)(float* plane, int stride, int width, int height, float threshold, float percent);
    void (*soft)(float* plane, int stride, int width, int height, int nsteps, float threshold, float percent);
    void (*garrote)(float* plane, int stride, int width, int height, float threshold, float percent);
};

extern const ShrinkKernels PORTABLE_SHRINK_KERNELS;

}  // namespace hushlet
