// The plane walk both pipelines share: each selected plane of the clip's format,
// its geometry read from the source frame, its samples from the source and into the
// output frame, which has the source's geometry and is addressed with its stride.
#pragma once

#include "hushlet_data.h"

namespace hushlet {

// denoise(i, source, destination, stride in samples, width, height)
template <class Sample, class Api, class Denoise>
void forEachSelectedPlane(const typename Api::Frame* src, typename Api::Frame* dst, const HushletData<Api>& data,
                          const typename Api::Table* vsapi, Denoise denoise) {
    const int numPlanes = Api::format(*data.vi)->numPlanes;
    for (int i = 0; i < numPlanes; ++i) {
        if (!data.process[i]) {
            continue;
        }
        const int width = vsapi->getFrameWidth(src, i);
        const int height = vsapi->getFrameHeight(src, i);
        const int stride = Api::stride(src, i, vsapi) / static_cast<int>(sizeof(Sample));
        const auto* source = reinterpret_cast<const Sample*>(vsapi->getReadPtr(src, i));
        auto* destination = reinterpret_cast<Sample*>(vsapi->getWritePtr(dst, i));
        denoise(i, source, destination, stride, width, height);
    }
}

}  // namespace hushlet
