/*
 * Drives the filter's own frame functions on benchmark pictures. The constructor settles the
 * settings for a clip of the given format and builds an instance, which denoise then applies to
 * views of the source and output planes. Both stages report refusal as a non-null message, which
 * is thrown as an exception here.
 */
#include "frame_pipeline.h"

#include <cstring>
#include <stdexcept>

#include "denoise_frame.h"
#include "shifted_average.h"

namespace hushlet::bench {

BenchFilter::BenchFilter(const FrameFormat& format, const BenchSettings& settings, const Kernels& kernels)
    : shifted_(settings.shifts > 0) {
    const ScalarArguments scalars{DEFAULT_THRESHOLD, DEFAULT_METHOD, settings.nsteps, DEFAULT_PERCENT,
                                  settings.automaticThreshold};
    const ClipShape clip{format.width,       format.height,      true, format.kind == SampleKind::Float, false,
                         format.bitsPerSample, format.subsampling, format.subsampling, 3};
    FilterSettings filter{};
    selectAllPlanes(filter.process);
    // Zero shifts only selects the single pass; the settings themselves then carry 1.
    filter.shifts = shifted_ ? settings.shifts : 1;
    filter.automaticThreshold = settings.automaticThreshold;
    const char* message = settleSettings(scalars, clip, filter);
    if (!message) {
        message = buildFilterInstance(filter, instance_);
    }
    if (message) {
        throw std::runtime_error(message);
    }
    // Set after the build so that the level under test is the one used. Only the address is kept,
    // so the kernels must outlive this filter.
    instance_.kernels = &kernels;
}

BenchFilter::~BenchFilter() { releaseFilterInstance(instance_); }

void BenchFilter::denoise(const BenchFrame& source, BenchFrame& output) const {
    FrameView frame{};
    frame.numPlanes = static_cast<int>(source.planes.size());
    const int bytes = bytesPerSample(source.format.kind);
    for (int i = 0; i < frame.numPlanes; ++i) {
        const BenchPlane& in = source.planes[static_cast<std::size_t>(i)];
        // BenchPlane counts its stride in samples and the view takes bytes: 960 words become 1920.
        // Source and output share this one stride, so their planes must be laid out alike.
        frame.planes[i] = {in.bytes.data(), output.planes[static_cast<std::size_t>(i)].bytes.data(), in.stride * bytes,
                           in.width, in.height};
    }
    ChosenThresholds chosen{};
    const char* message = shifted_ ? denoiseFrameShifted(instance_, frame, chosen) : denoiseFrame(instance_, frame);
    if (message) {
        throw std::runtime_error(message);
    }
}

void copyFrame(const BenchFrame& source, BenchFrame& output) {
    for (std::size_t i = 0; i < source.planes.size(); ++i) {
        std::memcpy(output.planes[i].bytes.data(), source.planes[i].bytes.data(), source.planes[i].bytes.size());
    }
}

}  // namespace hushlet::bench
