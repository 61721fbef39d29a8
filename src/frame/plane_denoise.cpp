#include "plane_denoise.h"

#include "plane_transform.h"
#include "shrink_rules.h"

namespace hushlet {

void denoisePlane(float* plane, int stride, int width, int height, const DenoiseParameters& parameters,
                  const WorkingSet& set) {
    const int nsteps = parameters.nsteps;
    const Kernels& kernels = *parameters.kernels;
    const TransformBuffers buffers{set.tempIn, set.tempOut, set.temp2};
    decomposePlane(*kernels.wavelet, plane, stride, width, height, nsteps, buffers, parameters.bank);
    switch (parameters.method) {
        case 0:
            kernels.shrink->hard(plane, stride, width, height, parameters.threshold, parameters.percent);
            break;
        case 1:
            kernels.shrink->soft(plane, stride, width, height, nsteps, parameters.threshold, parameters.percent);
            break;
        default:
            kernels.shrink->garrote(plane, stride, width, height, parameters.threshold, parameters.percent);
            break;
    }
    reconstructPlane(*kernels.wavelet, plane, stride, width, height, nsteps, buffers, set.lowWidths, set.highWidths,
                     set.lowHeights, set.highHeights, parameters.bank);
}

}  // namespace hushlet
