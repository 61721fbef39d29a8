#include "plane_transform.h"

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

}  // namespace

void decomposePlane(float* plane, int stride, int width, int height, int nsteps, float* tempIn, float* tempOut,
                    const FilterBank& bank) {
    int w = width;
    int h = height;
    for (int level = 0; level < nsteps; ++level) {
        for (int y = 0; y < h; ++y) {
            loadRow(plane, stride, y, w, tempIn);
            analyzeLine(tempIn, tempOut, w, lowBandLength(w), bank);
            storeRow(tempOut, plane, stride, y, w);
        }
        for (int x = 0; x < w; ++x) {
            gatherColumn(plane, stride, x, h, tempIn);
            analyzeLine(tempIn, tempOut, h, lowBandLength(h), bank);
            scatterColumn(tempOut, plane, stride, x, h);
        }
        w = lowBandLength(w);
        h = lowBandLength(h);
    }
}

void reconstructPlane(float* plane, int stride, int width, int height, int nsteps, float* tempIn, float* tempOut,
                      float* temp2, int* lowWidths, int* highWidths, int* lowHeights, int* highHeights,
                      const FilterBank& bank) {
    fillLevelSizes(width, height, nsteps, lowWidths, highWidths, lowHeights, highHeights);
    for (int level = nsteps - 1; level >= 0; --level) {
        const int w = lowWidths[level] + highWidths[level];
        const int h = lowHeights[level] + highHeights[level];
        for (int x = 0; x < w; ++x) {
            gatherColumn(plane, stride, x, h, tempIn);
            synthesizeLine(tempIn, tempOut, temp2, h, bank);
            scatterColumn(tempOut, plane, stride, x, h);
        }
        for (int y = 0; y < h; ++y) {
            loadRow(plane, stride, y, w, tempIn);
            synthesizeLine(tempIn, tempOut, temp2, w, bank);
            storeRow(tempOut, plane, stride, y, w);
        }
    }
}

}  // namespace hushlet
