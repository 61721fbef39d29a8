// Float clips: each selected plane of the output frame, a copy of the source,
// denoised in place and clamped to its bounds. Other planes keep the copy.
#pragma once

#include "hushlet_data.h"
#include "plane_denoise.h"
#include "working_set.h"

namespace hushlet {

template <class Api>
void denoisePlanesFloat(const typename Api::Frame* src, typename Api::Frame* dst, const WorkingSet& set,
                        const HushletData<Api>& data, const typename Api::Table* vsapi) {
    const DenoiseParameters parameters = denoiseParameters(data);
    const int numPlanes = Api::format(*data.vi)->numPlanes;
    for (int i = 0; i < numPlanes; ++i) {
        if (!data.process[i]) {
            continue;
        }
        const int width = vsapi->getFrameWidth(src, i);
        const int height = vsapi->getFrameHeight(src, i);
        const int stride = Api::stride(src, i, vsapi) / static_cast<int>(sizeof(float));
        const auto* source = reinterpret_cast<const float*>(vsapi->getReadPtr(src, i));
        auto* plane = reinterpret_cast<float*>(vsapi->getWritePtr(dst, i));
        denoiseFloatPlane(source, plane, stride, width, height, data.planeMin[i], data.planeMax[i], parameters, set);
    }
}

}  // namespace hushlet
