// Integer clips: each selected plane loaded into the float working plane, denoised
// there and stored into the output frame rounded and clamped to 0..peak. The 8-bit
// and the 9 to 16-bit members differ only in the width of a sample.
#pragma once

#include <cstdint>

#include "hushlet_data.h"
#include "plane_denoise.h"
#include "working_set.h"

namespace hushlet {

template <class Sample, class Api>
void denoisePlanesInteger(const typename Api::Frame* src, typename Api::Frame* dst, const WorkingSet& set,
                          const HushletData<Api>& data, const typename Api::Table* vsapi) {
    const DenoiseParameters parameters = denoiseParameters(data);
    const int numPlanes = Api::format(*data.vi)->numPlanes;
    for (int i = 0; i < numPlanes; ++i) {
        if (!data.process[i]) {
            continue;
        }
        const int width = vsapi->getFrameWidth(src, i);
        const int height = vsapi->getFrameHeight(src, i);
        // The destination has the source's geometry and is addressed with its stride.
        const int stride = Api::stride(src, i, vsapi) / static_cast<int>(sizeof(Sample));
        const auto* source = reinterpret_cast<const Sample*>(vsapi->getReadPtr(src, i));
        auto* destination = reinterpret_cast<Sample*>(vsapi->getWritePtr(dst, i));
        denoiseSamples(source, destination, stride, width, height, data.peak, parameters, set);
    }
}

template <class Api>
inline constexpr auto denoisePlanes8 = denoisePlanesInteger<std::uint8_t, Api>;
template <class Api>
inline constexpr auto denoisePlanes16 = denoisePlanesInteger<std::uint16_t, Api>;

}  // namespace hushlet
