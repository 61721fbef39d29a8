#include "plane_denoise.h"

#include <cstddef>

#include "plane_stages.h"
#include "plane_transform.h"
#include "sample_kernels.h"

namespace hushlet {

namespace {

// The forward transform and the shrinkage together. The first row pass takes each
// row from elsewhere: takeRow(y, row) returns natural row y, found elsewhere or
// loaded into row; the rows are analysed into the working set's ring as the
// first column pass needs them, so the plane is written once, by that pass.
template <class TakeRow>
void decomposeAndShrink(float* plane, int stride, int width, int height, const DenoiseParameters& parameters,
                        const WorkingSet& set, const TakeRow& takeRow) {
    RowsAnalyzedOnDemand<TakeRow> rows{takeRow, parameters, transformBuffers(set), set.ring, set.ringStride,
                                       ROW_RING_ROWS, width};
    decomposeFromRows(RowsAnalyzedOnDemand<TakeRow>::row, &rows, plane, stride, width, height, parameters, set,
                      true);
}

// Where the integer pipelines' first rows come from: each row of samples is
// analysed along itself as it is made floats of, in one step.
template <class Sample>
struct SampleRowsAnalyzed {
    const Sample* source;
    int stride;
    int width;
    const DenoiseParameters& parameters;

    void analyzeInto(int y, float* row, const TransformBuffers& buffers) const {
        analyzeSampleRow(*parameters.kernels->samples, source + static_cast<std::ptrdiff_t>(y) * stride, row, width, 0,
                         buffers, parameters.bank);
    }
};

template <class Sample>
void denoiseSampleRows(const Sample* source, Sample* destination, int stride, int width, int height, int peak,
                       const DenoiseParameters& parameters, const WorkingSet& set) {
    const SampleKernels& samples = *parameters.kernels->samples;
    // The portable path runs the pipeline as written: load, transform, store.
    if (parameters.kernels->level == SimdLevel::Portable) {
        loadPlane(samples, source, stride, width, height, set.block);
        denoisePlane(set.block, stride, width, height, parameters, set);
        storePlane(samples, set.block, stride, width, height, peak, destination);
        return;
    }
    decomposeAndShrink(set.block, stride, width, height, parameters, set,
                       SampleRowsAnalyzed<Sample>{source, stride, width, parameters});
    reconstructCoarserLevels(set.block, stride, width, height, parameters, set);
    synthesizeLevelStoring(samples, set.block, stride, width, height, transformBuffers(set), parameters.bank, peak,
                           destination, stride, streamsPlane(stride, height));
}

}  // namespace

void denoisePlane(float* plane, int stride, int width, int height, const DenoiseParameters& parameters,
                  const WorkingSet& set) {
    const WaveletKernels& wavelet = *parameters.kernels->wavelet;
    const TransformBuffers buffers = transformBuffers(set);
    decomposePlane(wavelet, plane, stride, width, height, parameters.nsteps, buffers, parameters.bank);
    shrinkPlane(plane, stride, width, height, parameters);
    reconstructPlane(wavelet, plane, stride, width, height, parameters.nsteps, buffers, set.lowWidths,
                     set.highWidths, set.lowHeights, set.highHeights, parameters.bank);
}

void denoiseFloatPlane(const float* source, float* plane, int stride, int width, int height, float low, float high,
                       const DenoiseParameters& parameters, const WorkingSet& set) {
    const SampleKernels& samples = *parameters.kernels->samples;
    if (parameters.kernels->level == SimdLevel::Portable) {
        denoisePlane(plane, stride, width, height, parameters, set);
        samples.clamp(plane, stride, width, height, low, high);
        return;
    }
    // The rows come from the source in row order; the last level's rows go
    // clamped into the plane.
    decomposeAndShrink(set.block, stride, width, height, parameters, set,
                       [&](int y, float*) { return source + static_cast<std::ptrdiff_t>(y) * stride; });
    reconstructCoarserLevels(set.block, stride, width, height, parameters, set);
    samples.synthesizeLevelClamping(set.block, stride, width, height, transformBuffers(set), parameters.bank, low, high,
                                    plane, stride);
}

void denoiseSamples(const std::uint8_t* source, std::uint8_t* destination, int stride, int width, int height,
                    int peak, const DenoiseParameters& parameters, const WorkingSet& set) {
    denoiseSampleRows(source, destination, stride, width, height, peak, parameters, set);
}

void denoiseSamples(const std::uint16_t* source, std::uint16_t* destination, int stride, int width, int height,
                    int peak, const DenoiseParameters& parameters, const WorkingSet& set) {
    denoiseSampleRows(source, destination, stride, width, height, peak, parameters, set);
}

}  // namespace hushlet
