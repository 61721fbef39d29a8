// The stages of a plane's denoising that the single pass and the shifted average
// share, over the kernels of an instruction-set level. The forward transform
// takes the first level's rows, each already analysed along itself, from a row
// source, so that they need not be written into the plane first.
#pragma once

#include <cstddef>

#include "level_sizes.h"
#include "plane_denoise.h"

namespace hushlet {

static_assert(ROW_RING_ROWS > ROW_SOURCE_REACH);

inline TransformBuffers transformBuffers(const WorkingSet& set) { return {set.tempIn, set.tempOut, set.temp2}; }

// A RowSource that analyses each row along itself when it is first asked for,
// keeping the last ringRows of them from rows on: take(y, row) returns natural
// row y of the region, found elsewhere or loaded into row, which it may then be
// analysed in place in; a TakeRow with a member analyzeInto(y, row, buffers)
// instead writes row y already analysed into row. A ring of ROW_RING_ROWS rows serves every stage; one
// of the region's height keeps every row.
template <class TakeRow>
struct RowsAnalyzedOnDemand {
    const TakeRow& take;
    const DenoiseParameters& parameters;
    const TransformBuffers buffers;
    float* rows;
    int stride;
    int ringRows;
    int width;
    int analyzed = 0;  // rows 0 .. analyzed - 1 are done

    float* slot(int y) const { return rows + static_cast<std::ptrdiff_t>(y % ringRows) * stride; }

    static const float* row(void* context, int y) {
        auto& self = *static_cast<RowsAnalyzedOnDemand*>(context);
        for (; self.analyzed <= y; ++self.analyzed) {
            float* out = self.slot(self.analyzed);
            if constexpr (requires { self.take.analyzeInto(0, out, self.buffers); }) {
                self.take.analyzeInto(self.analyzed, out, self.buffers);
            } else {
                self.parameters.kernels->wavelet->analyzeRow(self.take(self.analyzed, out), out, self.width,
                                                             self.buffers, self.parameters.bank);
            }
        }
        return self.slot(y);
    }
};

// Whether a plane of floats of this stride and height is written past the
// cache where it is not read again soon: the first level's coefficients that
// the next level does not read (into rows that no step has just read), and
// the samples its last level stores. Every line so written is spared being
// read from memory before it is written.
bool streamsPlane(int stride, int height);

// The rule of the parameters on the whole decomposed plane.
void shrinkPlane(float* plane, int stride, int width, int height, const DenoiseParameters& parameters);

// The forward transform of a region whose first level's rows, analysed along
// themselves, come from source. With shrinking, each level's column analysis
// shrinks the coefficients it finishes, so the plane needs no pass of its own
// for the rule.
void decomposeFromRows(RowSource source, void* context, float* plane, int stride, int width, int height,
                       const DenoiseParameters& parameters, const WorkingSet& set, bool shrinking);
// The same in parts: the first level's column steps firstStep .. endStep - 1
// (in order, as the shrink table's analyzeColumnsOfRows runs them), with
// streaming what the next level does not read past the cache, then the levels
// after the first.
void analyzeFirstLevelSteps(RowSource source, void* context, float* plane, int stride, int width, int height,
                            int firstStep, int endStep, const DenoiseParameters& parameters, const WorkingSet& set,
                            bool shrinking, bool streaming);
void decomposeCoarserLevels(float* plane, int stride, int width, int height, const DenoiseParameters& parameters,
                            const WorkingSet& set, bool shrinking);

// The inverse transform with its last level giving each finished row to a
// target instead of writing it back into the plane, in parts: the levels before
// the last, then the last level's steps firstStep .. endStep - 1 (in order, as
// the wavelet table's synthesizeLevelGivingRows runs them).
void reconstructCoarserLevels(float* plane, int stride, int width, int height, const DenoiseParameters& parameters,
                              const WorkingSet& set);
void synthesizeLastLevelSteps(float* plane, int stride, int width, int height, int firstStep, int endStep,
                              const DenoiseParameters& parameters, const WorkingSet& set, const RowTarget& target);

}  // namespace hushlet
