// Integer clips: each selected plane loaded into the float working plane, denoised
// there and stored into the output frame rounded and clamped to 0..peak. The 8-bit
// and the 9 to 16-bit members differ only in the width of a sample.
#pragma once

#include <cstdint>

#include "hushlet_data.h"
#include "plane_denoise.h"
#include "selected_planes.h"
#include "working_set.h"

namespace hushlet {

template <class Sample, class Api>
void denoisePlanesInteger(const typename Api::Frame* src, typename Api::Frame* dst, const WorkingSet& set,
                          const HushletData<Api>& data, const typename Api::Table* vsapi) {
    const DenoiseParameters parameters = denoiseParameters(data);
    forEachSelectedPlane<Sample>(src, dst, data, vsapi,
                                 [&](int, const Sample* source, Sample* destination, int stride, int width,
                                     int height) {
                                     denoiseSamples(source, destination, stride, width, height, data.peak,
                                                    parameters, set);
                                 });
}

template <class Api>
inline constexpr auto denoisePlanes8 = denoisePlanesInteger<std::uint8_t, Api>;
template <class Api>
inline constexpr auto denoisePlanes16 = denoisePlanesInteger<std::uint16_t, Api>;

}  // namespace hushlet
