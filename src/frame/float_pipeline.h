// Float clips: each selected plane of the output frame, a copy of the source,
// denoised and clamped to its bounds. Other planes keep the copy.
#pragma once

#include "hushlet_data.h"
#include "plane_denoise.h"
#include "selected_planes.h"
#include "working_set.h"

namespace hushlet {

template <class Api>
void denoisePlanesFloat(const typename Api::Frame* src, typename Api::Frame* dst, const WorkingSet& set,
                        const HushletData<Api>& data, const typename Api::Table* vsapi) {
    const DenoiseParameters parameters = denoiseParameters(data);
    forEachSelectedPlane<float>(src, dst, data, vsapi,
                                [&](int i, const float* source, float* plane, int stride, int width, int height) {
                                    denoiseFloatPlane(source, plane, stride, width, height, data.planeMin[i],
                                                      data.planeMax[i], parameters, set);
                                });
}

}  // namespace hushlet
