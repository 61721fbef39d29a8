#include "frame_pipeline.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "filter_bank.h"
#include "plane_denoise.h"
#include "working_set.h"

namespace hushlet::bench {

namespace {

template <class Sample>
void denoiseIntegerPlane(const BenchPlane& source, BenchPlane& output, const DenoiseParameters& parameters,
                         int peak, const WorkingSet& set) {
    denoiseSamples(source.samples<Sample>(), output.samples<Sample>(), source.stride, source.width, source.height,
                   peak, parameters, set);
}

}  // namespace

FilterSettings defaultSettings(const FrameFormat& format, int nsteps) {
    const ScalarArguments scalars{2.0f, 2, nsteps, 85.0f};
    const ClipShape clip{format.width,       format.height,      true, format.kind == SampleKind::Float, false,
                         format.bitsPerSample, format.subsampling, format.subsampling, 3};
    FilterSettings settings{};
    selectAllPlanes(settings.process);
    if (const char* message = settleSettings(scalars, clip, settings)) {
        throw std::runtime_error(message);
    }
    return settings;
}

void denoiseFrame(const BenchFrame& source, BenchFrame& output, const FilterSettings& settings,
                  const Kernels& kernels) {
    const DenoiseParameters parameters{FILTER_BANK_TAPS,
                                       settings.threshold,
                                       settings.percent,
                                       settings.method,
                                       settings.nsteps,
                                       &kernels};
    const bool isFloat = source.format.kind == SampleKind::Float;
    const BenchPlane& first = source.planes[0];
    const WorkingSetSizes sizes{
        isFloat ? 0 : static_cast<std::size_t>(first.height) * static_cast<std::size_t>(first.stride),
        lineBufferFloats(source.format.width, source.format.height), settings.nsteps};
    WorkingSet set;
    if (const char* message = allocateWorkingSet(sizes, set)) {
        releaseWorkingSet(set);
        throw std::runtime_error(message);
    }
    for (std::size_t i = 0; i < source.planes.size(); ++i) {
        const BenchPlane& in = source.planes[i];
        BenchPlane& out = output.planes[i];
        switch (source.format.kind) {
            case SampleKind::Byte:
                denoiseIntegerPlane<std::uint8_t>(in, out, parameters, settings.peak, set);
                break;
            case SampleKind::Word:
                denoiseIntegerPlane<std::uint16_t>(in, out, parameters, settings.peak, set);
                break;
            case SampleKind::Float:
                denoiseFloatPlane(in.samples<float>(), out.samples<float>(), out.stride, out.width, out.height,
                                  settings.planeMin[i], settings.planeMax[i], parameters, set);
                break;
        }
    }
    releaseWorkingSet(set);
}

void copyFrame(const BenchFrame& source, BenchFrame& output) {
    for (std::size_t i = 0; i < source.planes.size(); ++i) {
        std::memcpy(output.planes[i].bytes.data(), source.planes[i].bytes.data(), source.planes[i].bytes.size());
    }
}

}  // namespace hushlet::bench
