/*
 * Runs the transform level by level: the loops choose each level's region and hand it to the
 * passes of a kernel table, and the portable table here takes one line at a time. A portable pass
 * copies a row or column into tempIn, lets analyzeLine or synthesizeLine write the result to
 * tempOut, and copies it back into the plane. The line buffers carry nothing from one line to the
 * next. The forward loop halves the region after each level; the inverse has to visit the same
 * regions in reverse, so it fills the level-size tables before its first pass.
 */
#include "plane_transform.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "level_sizes.h"
#include "line_buffer.h"
#include "line_steps.h"

namespace hushlet {
namespace {

// Rows move as block copies and columns by strided gather and scatter, so the line
// steps always see a contiguous, padded line.

float* rowAt(float* plane, int stride, int y) { return plane + static_cast<std::ptrdiff_t>(y) * stride; }

// Writes only the w elements after the left pad. The pads keep stale values: analyzeLine extends
// tempIn itself, and synthesizeLine extends the copies it makes in temp2.
void loadRow(float* plane, int stride, int y, int w, float* line) {
    std::memcpy(line + LINE_PAD, rowAt(plane, stride, y), sizeof(float) * static_cast<std::size_t>(w));
}

void storeRow(const float* line, float* plane, int stride, int y, int w) {
    std::memcpy(rowAt(plane, stride, y), line + LINE_PAD, sizeof(float) * static_cast<std::size_t>(w));
}

void gatherColumn(const float* plane, int stride, int x, int h, float* line) {
    const float* sample = plane + x;
    for (int y = 0; y < h; ++y, sample += stride) {
        line[LINE_PAD + y] = *sample;
    }
}

void scatterColumn(const float* line, float* plane, int stride, int x, int h) {
    float* sample = plane + x;
    for (int y = 0; y < h; ++y, sample += stride) {
        *sample = line[LINE_PAD + y];
    }
}

// The passes as written: every row and every column through the line buffers.

void analyzeRowsByLine(float* plane, int stride, int width, int height, const TransformBuffers& buffers,
                       const FilterBank& bank) {
    for (int y = 0; y < height; ++y) {
        loadRow(plane, stride, y, width, buffers.tempIn);
        // The row comes back split into bands: a width of 7 gives low coefficients at x = 0 .. 3
        // and high ones at x = 4 .. 6.
        analyzeLine(buffers.tempIn, buffers.tempOut, width, lowBandLength(width), bank);
        storeRow(buffers.tempOut, plane, stride, y, width);
    }
}

void analyzeColumnsByLine(float* plane, int stride, int width, int height, const TransformBuffers& buffers,
                          const FilterBank& bank) {
    for (int x = 0; x < width; ++x) {
        gatherColumn(plane, stride, x, height, buffers.tempIn);
        // Splits the column the same way, low band on top, so that after both passes the low-low
        // band is the top-left corner that the next level works on.
        analyzeLine(buffers.tempIn, buffers.tempOut, height, lowBandLength(height), bank);
        scatterColumn(buffers.tempOut, plane, stride, x, height);
    }
}

void synthesizeColumnsByLine(float* plane, int stride, int width, int height, const TransformBuffers& buffers,
                             const FilterBank& bank) {
    for (int x = 0; x < width; ++x) {
        gatherColumn(plane, stride, x, height, buffers.tempIn);
        // synthesizeLine derives the band lengths from height alone, so the column must still hold
        // its low band first, as the forward pass left it.
        synthesizeLine(buffers.tempIn, buffers.tempOut, buffers.temp2, height, bank);
        scatterColumn(buffers.tempOut, plane, stride, x, height);
    }
}

void synthesizeRowsByLine(float* plane, int stride, int width, int height, const TransformBuffers& buffers,
                          const FilterBank& bank) {
    for (int y = 0; y < height; ++y) {
        loadRow(plane, stride, y, width, buffers.tempIn);
        synthesizeLine(buffers.tempIn, buffers.tempOut, buffers.temp2, width, bank);
        storeRow(buffers.tempOut, plane, stride, y, width);
    }
}

void analyzeRowByLine(const float* in, float* out, int n, const TransformBuffers& buffers, const FilterBank& bank) {
    // The whole row is in tempIn before anything is written to out, which is why in and out may be
    // the same row.
    std::memcpy(buffers.tempIn + LINE_PAD, in, sizeof(float) * static_cast<std::size_t>(n));
    analyzeLine(buffers.tempIn, buffers.tempOut, n, lowBandLength(n), bank);
    // With stride 0 and row 0, rowAt returns out itself, so this is a plain copy of n samples.
    storeRow(buffers.tempOut, out, 0, 0, n);
}

void synthesizeRowByLine(const float* in, float* out, int n, const TransformBuffers& buffers,
                         const FilterBank& bank) {
    std::memcpy(buffers.tempIn + LINE_PAD, in, sizeof(float) * static_cast<std::size_t>(n));
    synthesizeLine(buffers.tempIn, buffers.tempOut, buffers.temp2, n, bank);
    storeRow(buffers.tempOut, out, 0, 0, n);
}

// The column pass over the whole plane with the first step, then each step's
// rows in place, and from there into the target.
void synthesizeLevelGivingRowsByLine(float* plane, int stride, int width, int height, int firstStep, int endStep,
                                     const TransformBuffers& buffers, const FilterBank& bank,
                                     const RowTarget& target) {
    // The column pass covers every row at once, so it belongs to step 0 alone; a second run would
    // transform the columns again. The test of endStep keeps an empty call (0, 0) from using it up
    // before the real first step.
    if (firstStep == 0 && endStep > 0) {
        synthesizeColumnsByLine(plane, stride, width, height, buffers, bank);
    }
    // Step m covers rows 2m and 2m + 1. With height 5, step 2 gives row 4 and stops before row 5;
    // with firstRow 3, step 1 starts at row 3, and the rows above never get their row pass.
    for (int y = std::max(2 * firstStep, target.firstRow); y < 2 * endStep && y < height; ++y) {
        float* row = rowAt(plane, stride, y);
        synthesizeRowByLine(row, row, width, buffers, bank);
        const int r = y - target.firstRow;
        // The finished samples are in the plane's row by now, so the target row may be tempIn.
        float* out = target.rows.row(r);
        const float* addends = target.addends.first ? target.addends.row(r) : nullptr;
        for (int x = target.firstColumn; x < width; ++x) {
            const int i = x - target.firstColumn;
            // Each addend is read before its element is written, so the addends may be the target
            // rows themselves.
            out[i] = addends ? addends[i] + row[x] : row[x];
        }
        // The sink runs once the row is complete. Where the target's mask is 0, the next row
        // overwrites the same memory, so the sink must be done with it on return.
        if (target.sink) {
            target.sink(target.context, r, out);
        }
    }
}

}  // namespace

// The entries are positional and several share a type, so two in the wrong order would still
// compile; keep them in the order of the WaveletKernels fields.
const WaveletKernels PORTABLE_WAVELET_KERNELS = {analyzeRowsByLine,
                                                 analyzeColumnsByLine,
                                                 synthesizeColumnsByLine,
                                                 synthesizeRowsByLine,
                                                 analyzeRowByLine,
                                                 synthesizeRowByLine,
                                                 synthesizeLevelGivingRowsByLine};

void decomposePlane(const WaveletKernels& kernels, float* plane, int stride, int width, int height, int nsteps,
                    const TransformBuffers& buffers, const FilterBank& bank) {
    int w = width;
    int h = height;
    for (int level = 0; level < nsteps; ++level) {
        kernels.analyzeRows(plane, stride, w, h, buffers, bank);
        kernels.analyzeColumns(plane, stride, w, h, buffers, bank);
        // Only the low-low band goes on: a 17 x 9 plane is worked on as 17 x 9, then as 9 x 5.
        w = lowBandLength(w);
        h = lowBandLength(h);
    }
}

void reconstructPlane(const WaveletKernels& kernels, float* plane, int stride, int width, int height, int nsteps,
                      const TransformBuffers& buffers, int* lowWidths, int* highWidths, int* lowHeights,
                      int* highHeights, const FilterBank& bank) {
    fillLevelSizes(width, height, nsteps, lowWidths, highWidths, lowHeights, highHeights);
    for (int level = nsteps - 1; level >= 0; --level) {
        // The region cannot be found from the low band alone, since widths 17 and 18 both have a
        // low band of 9; the high band, 8 or 9, tells them apart.
        const int w = lowWidths[level] + highWidths[level];
        const int h = lowHeights[level] + highHeights[level];
        kernels.synthesizeColumns(plane, stride, w, h, buffers, bank);
        kernels.synthesizeRows(plane, stride, w, h, buffers, bank);
    }
}

void decomposePlane(float* plane, int stride, int width, int height, int nsteps, float* tempIn, float* tempOut,
                    const FilterBank& bank) {
    // The portable forward passes use only tempIn and tempOut, so temp2 can be null here.
    decomposePlane(PORTABLE_WAVELET_KERNELS, plane, stride, width, height, nsteps, {tempIn, tempOut, nullptr},
                   bank);
}

void reconstructPlane(float* plane, int stride, int width, int height, int nsteps, float* tempIn, float* tempOut,
                      float* temp2, int* lowWidths, int* highWidths, int* lowHeights, int* highHeights,
                      const FilterBank& bank) {
    reconstructPlane(PORTABLE_WAVELET_KERNELS, plane, stride, width, height, nsteps, {tempIn, tempOut, temp2},
                     lowWidths, highWidths, lowHeights, highHeights, bank);
}

}  // namespace hushlet
