#include "shifted_average.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "allocation.h"
#include "automatic_threshold.h"
#include "plane_stages.h"
#include "row_sums.h"
#include "sample_kernels.h"
#include "threshold_choice.h"
#include "working_set.h"

namespace hushlet {

namespace {

// Rows of the shifted planes start FLOAT_ALIGNMENT apart.
constexpr int ROW_ALIGNMENT_FLOATS = static_cast<int>(FLOAT_ALIGNMENT / sizeof(float));

int alignedStride(int width) { return (width + ROW_ALIGNMENT_FLOATS - 1) / ROW_ALIGNMENT_FLOATS * ROW_ALIGNMENT_FLOATS; }

std::size_t floatsOf(int rows, int stride) { return static_cast<std::size_t>(rows) * static_cast<std::size_t>(stride); }

struct ShiftedWorkingSet {
    WorkingSet lines;            // the line buffers and level tables; no block
    float* sourceRow = nullptr;  // one source row behind its mirrored columns
    float* analyzedRows = nullptr;  // the first row pass of every source row; with more than one shift
    float* shifted = nullptr;       // the shifted plane being denoised
    float* sum = nullptr;           // the running sum; with more than one shift
    ThresholdScratch threshold;     // with the automatic threshold
};

void releaseShiftedWorkingSet(ShiftedWorkingSet& set) {
    releaseWorkingSet(set.lines);
    releaseFloats(set.sourceRow);
    releaseFloats(set.analyzedRows);
    releaseFloats(set.shifted);
    releaseFloats(set.sum);
    releaseThresholdScratch(set.threshold);
}

// Sized on the largest selected plane, so that one set serves the frame.
const char* allocateShiftedWorkingSet(const FilterSettings& settings, const FrameView& frame, ShiftedWorkingSet& set) {
    int width = 0;
    int height = 0;
    for (int i = 0; i < frame.numPlanes; ++i) {
        if (settings.process[i]) {
            width = std::max(width, frame.planes[i].width);
            height = std::max(height, frame.planes[i].height);
        }
    }
    const int extra = settings.shifts - 1;
    const WorkingSetSizes sizes{0, lineBufferFloats(width + extra, height + extra), settings.nsteps,
                                ringStride(width + extra)};
    if (const char* message = allocateWorkingSet(sizes, set.lines)) {
        return message;
    }
    set.sourceRow = allocateFloats(sizes.lineFloats);
    set.shifted = allocateFloats(floatsOf(height + extra, alignedStride(width + extra)));
    if (!set.sourceRow || !set.shifted) {
        return "malloc failure (shifted plane)";
    }
    if (settings.shifts > 1) {
        set.analyzedRows = allocateFloats(floatsOf(height, alignedStride(width + extra)));
        set.sum = allocateFloats(floatsOf(height, alignedStride(width)));
        if (!set.analyzedRows || !set.sum) {
            return "malloc failure (shifted rows/sum)";
        }
    }
    if (settings.automaticThreshold) {
        return allocateThresholdScratch(width, height, set.threshold);
    }
    return nullptr;
}

// The samples of one row to floats and back, for every sample type.
void loadRow(const SampleKernels& samples, const std::uint8_t* source, int width, float* row) {
    loadPlane(samples, source, width, width, 1, row);
}
void loadRow(const SampleKernels& samples, const std::uint16_t* source, int width, float* row) {
    loadPlane(samples, source, width, width, 1, row);
}
void loadRow(const SampleKernels&, const float* source, int width, float* row) {
    std::copy_n(source, width, row);
}

// Where the finished rows of the plane go: into the destination frame, rounded
// and clamped (integer samples) or clamped (float samples).
template <class Sample>
struct PlaneDestination {
    const SampleKernels* samples;
    Sample* destination;
    int stride;  // in samples
    int width;
    int peak;
    float low;
    float high;

    void storeRow(int y, const float* row) const {
        Sample* out = destination + static_cast<std::ptrdiff_t>(y) * stride;
        if constexpr (std::is_same_v<Sample, float>) {
            std::copy_n(row, width, out);
            samples->clamp(out, stride, width, 1, low, high);
        } else {
            storePlane(*samples, row, stride, width, 1, peak, out);
        }
    }
};

// Receives the rows of one shifted plane's last inverse level and keeps the
// plane's own rows in the running sum.
template <class Sample>
struct ShiftSink {
    const PlaneDestination<Sample>* to;
    float* sum;
    int sumStride;
    int dx;
    int dy;
    bool first;
    bool last;
    float count;  // of offsets

    static void takeRow(void* context, int y, const float* row) {
        const auto& sink = *static_cast<const ShiftSink*>(context);
        if (y < sink.dy) {
            return;
        }
        const int r = y - sink.dy;
        const int width = sink.to->width;
        const float* own = row + sink.dx;
        if (sink.first && sink.last) {
            sink.to->storeRow(r, own);
            return;
        }
        float* total = sink.sum + static_cast<std::ptrdiff_t>(r) * sink.sumStride;
        if (sink.first) {
            std::copy_n(own, width, total);
            return;
        }
        if (sink.last) {
            addRowAndDivide(total, own, width, sink.count);
            sink.to->storeRow(r, total);
        } else {
            addRow(total, own, width);
        }
    }
};

// One plane's threshold in its samples' range, chosen from its decomposition,
// with what is reported of it on the 8-bit scale.
float chooseFromDecomposition(const float* plane, int stride, int width, int height, const FilterInstance& filter,
                              const ShiftedWorkingSet& set, double& threshold8, double& noise8) {
    const FilterSettings& settings = filter.settings;
    const ThresholdChoice choice = chooseThreshold(plane, stride, width, height, filter.gains, settings.method,
                                                   settings.percent, set.threshold);
    const double toEightBit =
        settings.isFloat ? 255.0 : std::ldexp(1.0, 8 - settings.bitsPerSample);
    noise8 = choice.sigma * toEightBit;
    threshold8 = automaticThreshold(choice.threshold * toEightBit, settings.method, settings.percent,
                                    settings.shifts, settings.thresholdFactor);
    // Narrowed as a script's threshold is.
    return rescaleThreshold(roundToFloat(threshold8), settings.isFloat, settings.bitsPerSample);
}

// Natural row y of the plane shifted down by dy rows, mirrored at its top edge,
// from the rows that the first row offset had analysed and kept.
template <class Analyzed>
struct MirroredRows {
    Analyzed* analyzed;
    int dy;
    int height;

    static const float* row(void* context, int y) {
        const auto& self = *static_cast<const MirroredRows*>(context);
        return self.analyzed->slot(mirroredIndex(y - self.dy, self.height));
    }
};

template <class Sample>
void denoiseShiftedPlane(const Sample* source, const PlaneDestination<Sample>& to, int height,
                         const FilterInstance& filter, const ShiftedWorkingSet& set, double& threshold8,
                         double& noise8) {
    const FilterSettings& settings = filter.settings;
    DenoiseParameters parameters = denoiseParameters(filter);
    const TransformBuffers buffers = transformBuffers(set.lines);
    const int shifts = settings.shifts;
    const int width = to.width;
    // Rows as close as the plane's own width allows, so that a smaller plane's
    // passes touch no more memory than they need.
    const int stride = alignedStride(width + shifts - 1);
    // The noise is read away from samples at the bounds, where clipping took some away.
    const bool countClipped = settings.automaticThreshold;
    const float low = std::is_same_v<Sample, float> ? to.low : 0.0f;
    const float high = std::is_same_v<Sample, float> ? to.high : static_cast<float>(to.peak);
    if (countClipped) {
        startNoiseBlocks(width, height, set.threshold.noise);
    }
    for (int dx = 0; dx < shifts; ++dx) {
        const int shiftedWidth = width + dx;
        // Source row y behind its dx mirrored columns.
        const auto takeRow = [&](int y, float*) {
            float* row = set.sourceRow;
            loadRow(*to.samples, source + static_cast<std::ptrdiff_t>(y) * to.stride, width, row + dx);
            for (int k = 1; k <= dx; ++k) {
                row[dx - k] = row[dx + mirroredIndex(-k, width)];
            }
            if (countClipped && dx == 0) {
                countClippedSamples(row, width, height, y, low, high, set.threshold.noise);
            }
            return static_cast<const float*>(row);
        };
        // The first row offset's column pass has the rows analysed as it asks for
        // them: into a ring with one row offset, else all kept for the others.
        const bool kept = shifts > 1;
        RowsAnalyzedOnDemand<decltype(takeRow)> analyzed{takeRow,
                                                         parameters,
                                                         buffers,
                                                         kept ? set.analyzedRows : set.lines.ring,
                                                         kept ? stride : set.lines.ringStride,
                                                         kept ? height : ROW_RING_ROWS,
                                                         shiftedWidth};
        for (int dy = 0; dy < shifts; ++dy) {
            const int shiftedHeight = height + dy;
            MirroredRows<decltype(analyzed)> mirrored{&analyzed, dy, height};
            const RowSource rows = dy == 0 ? analyzed.row : mirrored.row;
            void* context = dy == 0 ? static_cast<void*>(&analyzed) : static_cast<void*>(&mirrored);
            const bool first = dx == 0 && dy == 0;
            if (first && settings.automaticThreshold) {
                decomposeFromRows(rows, context, set.shifted, stride, shiftedWidth, shiftedHeight, parameters,
                                  set.lines, false);
                parameters.threshold =
                    chooseFromDecomposition(set.shifted, stride, width, height, filter, set, threshold8, noise8);
                shrinkPlane(set.shifted, stride, shiftedWidth, shiftedHeight, parameters);
            } else {
                decomposeFromRows(rows, context, set.shifted, stride, shiftedWidth, shiftedHeight, parameters,
                                  set.lines, true);
            }
            ShiftSink<Sample> sink{&to,   set.sum, alignedStride(width), dx, dy, first, dx == shifts - 1 && dy == shifts - 1,
                                   static_cast<float>(shifts * shifts)};
            reconstructGivingRows(set.shifted, stride, shiftedWidth, shiftedHeight, parameters, set.lines,
                                  ShiftSink<Sample>::takeRow, &sink);
        }
    }
}

template <class Sample>
void denoiseShiftedPlaneOf(const PlaneView& plane, int i, const FilterInstance& filter, const ShiftedWorkingSet& set,
                           ChosenThresholds& chosen) {
    const FilterSettings& settings = filter.settings;
    const PlaneDestination<Sample> to{filter.kernels->samples, static_cast<Sample*>(plane.destination),
                                      plane.stride / static_cast<int>(sizeof(Sample)), plane.width, settings.peak,
                                      settings.planeMin[i], settings.planeMax[i]};
    denoiseShiftedPlane(static_cast<const Sample*>(plane.source), to, plane.height, filter, set,
                        chosen.threshold[i], chosen.noise[i]);
}

}  // namespace

int mirroredIndex(int k, int n) {
    const int period = 2 * n;
    const int folded = ((k % period) + period) % period;
    return folded < n ? folded : period - 1 - folded;
}

const char* denoiseFrameShifted(const FilterInstance& filter, const FrameView& frame, ChosenThresholds& chosen) {
    const FilterSettings& settings = filter.settings;
    ShiftedWorkingSet set;
    if (const char* message = allocateShiftedWorkingSet(settings, frame, set)) {
        releaseShiftedWorkingSet(set);
        return message;
    }
    for (int i = 0; i < frame.numPlanes; ++i) {
        if (!settings.process[i]) {
            continue;
        }
        if (settings.isFloat) {
            denoiseShiftedPlaneOf<float>(frame.planes[i], i, filter, set, chosen);
        } else if (settings.bitsPerSample == 8) {
            denoiseShiftedPlaneOf<std::uint8_t>(frame.planes[i], i, filter, set, chosen);
        } else {
            denoiseShiftedPlaneOf<std::uint16_t>(frame.planes[i], i, filter, set, chosen);
        }
    }
    releaseShiftedWorkingSet(set);
    return nullptr;
}

}  // namespace hushlet
