#include "plane_denoise.h"

#include "plane_transform.h"
#include "shrink_rules.h"

namespace hushlet {

void denoisePlane(float* plane, int stride, int width, int height, const DenoiseParameters& parameters,
                  const WorkingSet& set) {
    const int nsteps = parameters.nsteps;
    decomposePlane(plane, stride, width, height, nsteps, set.tempIn, set.tempOut, parameters.bank);
    switch (parameters.method) {
        case 0:
            shrinkHard(plane, stride, width, height, parameters.threshold, parameters.percent);
            break;
        case 1:
            shrinkSoft(plane, stride, width, height, nsteps, parameters.threshold, parameters.percent);
            break;
        default:
            shrinkGarrote(plane, stride, width, height, parameters.threshold, parameters.percent);
            break;
    }
    reconstructPlane(plane, stride, width, height, nsteps, set.tempIn, set.tempOut, set.temp2, set.lowWidths,
                     set.highWidths, set.lowHeights, set.highHeights, parameters.bank);
}

}  // namespace hushlet
