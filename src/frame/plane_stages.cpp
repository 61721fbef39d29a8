/*
 * Runs the stages of a plane's wavelet denoising, choosing sizes, levels and rules and leaving the
 * arithmetic to the kernel tables in the parameters. The forward path takes its first level from a
 * row source, then repeats rows and columns on the ever smaller low-low band at the plane's start.
 * The inverse path rebuilds that band before the last level runs over the full size. Shrinkage
 * happens either inside the column analysis or as a separate pass over the decomposed plane. The
 * transform stages share the working set's line buffers, so two of them must not run at once on
 * one set.
 */
#include "plane_stages.h"

#include <cstddef>

#include "plane_transform.h"

namespace hushlet {

void shrinkPlane(float* plane, int stride, int width, int height, const DenoiseParameters& parameters) {
    const ShrinkKernels& shrink = *parameters.kernels->shrink;
    switch (parameters.method) {
        case 0:
            shrink.hard(plane, stride, width, height, parameters.threshold, parameters.percent);
            break;
        case 1:
            shrink.soft(plane, stride, width, height, parameters.nsteps, parameters.threshold, parameters.percent);
            break;
        default:
            shrink.garrote(plane, stride, width, height, parameters.threshold, parameters.percent);
            break;
    }
}

namespace {

// The low-low band goes on to the next level; after the last one only the soft
// rule spares it.
int keptWidthAt(int level, int width, const DenoiseParameters& parameters) {
    // With nsteps = 3, levels 0 and 1 keep their low band under every rule; level 2 keeps it for
    // method 1 and gives 0 otherwise, so that its low band is shrunk as well.
    const bool last = level == parameters.nsteps - 1;
    return !last || parameters.method == 1 ? lowBandLength(width) : 0;
}

// From this size on a plane's floats no longer stay in the last-level cache
// from the first level's column analysis to the last inverse level.
constexpr std::size_t STREAMING_PLANE_BYTES = std::size_t{16} << 20;

}  // namespace

bool streamsPlane(int stride, int height) {
    // Each factor is widened before multiplying, so a large plane cannot overflow int. The limit
    // itself counts: a stride of 2048 and a height of 2048 make exactly 16 MiB and stream.
    return sizeof(float) * static_cast<std::size_t>(stride) * static_cast<std::size_t>(height) >=
           STREAMING_PLANE_BYTES;
}

void analyzeFirstLevelSteps(RowSource source, void* context, float* plane, int stride, int width, int height,
                            int firstStep, int endStep, const DenoiseParameters& parameters, const WorkingSet& set,
                            bool shrinking, bool streaming) {
    // Level 0 is also the last level when nsteps is 1, so the kept width can be 0 here too.
    // NO_SHRINKING travels in the method's place when plain coefficients are wanted.
    parameters.kernels->shrink->analyzeColumnsOfRows(source, context, plane, stride, width, height, firstStep, endStep,
                                                     keptWidthAt(0, width, parameters), streaming,
                                                     shrinking ? parameters.method : NO_SHRINKING,
                                                     parameters.threshold, parameters.percent, transformBuffers(set),
                                                     parameters.bank);
}

void decomposeCoarserLevels(float* plane, int stride, int width, int height, const DenoiseParameters& parameters,
                            const WorkingSet& set, bool shrinking) {
    const WaveletKernels& wavelet = *parameters.kernels->wavelet;
    const ShrinkKernels& shrink = *parameters.kernels->shrink;
    const TransformBuffers buffers = transformBuffers(set);
    // Level 0 is already done, so the sizes start at its low band; with nsteps = 1 the loop does
    // nothing.
    int w = lowBandLength(width);
    int h = lowBandLength(height);
    for (int level = 1; level < parameters.nsteps; ++level) {
        wavelet.analyzeRows(plane, stride, w, h, buffers, parameters.bank);
        if (shrinking) {
            shrink.analyzeColumnsShrinking(plane, stride, w, h, keptWidthAt(level, w, parameters), parameters.method,
                                           parameters.threshold, parameters.percent, buffers, parameters.bank);
        } else {
            wavelet.analyzeColumns(plane, stride, w, h, buffers, parameters.bank);
        }
        // Halved only after both passes, because the rows, the columns and the kept width of one
        // level must all refer to the same region.
        w = lowBandLength(w);
        h = lowBandLength(h);
    }
}

void decomposeFromRows(RowSource source, void* context, float* plane, int stride, int width, int height,
                       const DenoiseParameters& parameters, const WorkingSet& set, bool shrinking) {
    // One call covers every column step of the first level. It must finish first, since the
    // coarser levels read the low-low band it leaves in the plane.
    analyzeFirstLevelSteps(source, context, plane, stride, width, height, 0, lowBandLength(height), parameters, set,
                           shrinking, streamsPlane(stride, height));
    decomposeCoarserLevels(plane, stride, width, height, parameters, set, shrinking);
}

void reconstructCoarserLevels(float* plane, int stride, int width, int height, const DenoiseParameters& parameters,
                              const WorkingSet& set) {
    // Starting at the first level's low band with one level fewer leaves the full-size level
    // undone, for synthesizeLastLevelSteps or a storing or clamping kernel to finish.
    reconstructPlane(*parameters.kernels->wavelet, plane, stride, lowBandLength(width), lowBandLength(height),
                     parameters.nsteps - 1, transformBuffers(set), set.lowWidths, set.highWidths, set.lowHeights,
                     set.highHeights, parameters.bank);
}

void synthesizeLastLevelSteps(float* plane, int stride, int width, int height, int firstStep, int endStep,
                              const DenoiseParameters& parameters, const WorkingSet& set, const RowTarget& target) {
    parameters.kernels->wavelet->synthesizeLevelGivingRows(plane, stride, width, height, firstStep, endStep,
                                                           transformBuffers(set), parameters.bank, target);
}

}  // namespace hushlet
