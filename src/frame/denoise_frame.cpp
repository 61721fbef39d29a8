/*
 * Runs the single pass over one frame: it derives the sample width and buffer sizes from the
 * settings and plane 0, allocates one working set, then takes the selected planes through it one
 * after another. Float planes go to denoiseFloatPlane with their own bounds, integer planes to
 * denoiseSamples with the clip's peak.
 */
#include "denoise_frame.h"

#include <cstddef>
#include <cstdint>

#include "working_set.h"

namespace hushlet {

namespace {

template <class Sample>
void denoiseIntegerPlane(const PlaneView& plane, int peak, const DenoiseParameters& parameters,
                         const WorkingSet& set) {
    // PlaneView counts its stride in bytes, the pipeline in samples: 2048 bytes of 16-bit samples
    // become 1024.
    denoiseSamples(static_cast<const Sample*>(plane.source), static_cast<Sample*>(plane.destination),
                   plane.stride / static_cast<int>(sizeof(Sample)), plane.width, plane.height, peak, parameters, set);
}

}  // namespace

const char* denoiseFrame(const FilterInstance& filter, const FrameView& frame) {
    const FilterSettings& settings = filter.settings;
    const int bytesPerSample = settings.isFloat ? 4 : settings.bitsPerSample == 8 ? 1 : 2;
    const DenoiseParameters parameters = denoiseParameters(filter);
    // Sized from plane 0 so that one set serves every plane of the frame; the
    // portable float pipeline works in the output frame's planes and needs none.
    const PlaneView& first = frame.planes[0];
    // Tests the level of the table in use, which can be Portable on a machine that has SIMD.
    const bool inPlace = settings.isFloat && parameters.kernels->level == SimdLevel::Portable;
    // Widened before multiplying, so a large plane cannot overflow int. At height 1080 and a
    // stride of 2048 bytes, 16-bit samples need 1080 * 1024 = 1105920 floats.
    const std::size_t blockFloats =
        inPlace ? 0 : static_cast<std::size_t>(first.height) * static_cast<std::size_t>(first.stride / bytesPerSample);
    const WorkingSetSizes sizes{blockFloats, lineBufferFloats(first.width, first.height), settings.nsteps,
                                ringStride(first.width)};
    WorkingSet set;
    if (const char* message = allocateWorkingSet(sizes, set)) {
        releaseWorkingSet(set);
        return message;
    }
    for (int i = 0; i < frame.numPlanes; ++i) {
        // Must come before the pointers are used: a FrameView sets them for selected planes only.
        if (!settings.process[i]) {
            continue;
        }
        const PlaneView& plane = frame.planes[i];
        if (settings.isFloat) {
            denoiseFloatPlane(static_cast<const float*>(plane.source), static_cast<float*>(plane.destination),
                              plane.stride / 4, plane.width, plane.height, settings.planeMin[i], settings.planeMax[i],
                              parameters, set);
        } else if (bytesPerSample == 1) {
            denoiseIntegerPlane<std::uint8_t>(plane, settings.peak, parameters, set);
        } else {
            denoiseIntegerPlane<std::uint16_t>(plane, settings.peak, parameters, set);
        }
    }
    releaseWorkingSet(set);
    return nullptr;
}

}  // namespace hushlet
