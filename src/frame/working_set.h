// The buffers one produced frame works in: allocated at the start of the frame,
// released before it is returned, on every path.
#pragma once

#include <cstddef>

namespace hushlet {

// The rows a ring of analysed rows holds (RowsAnalyzedOnDemand), a few more than
// a column step reaches over.
inline constexpr int ROW_RING_ROWS = 16;

struct WorkingSet {
    float* block = nullptr;  // integer formats only
    float* ring = nullptr;   // ROW_RING_ROWS rows of ringStride floats
    int ringStride = 0;
    float* tempIn = nullptr;
    float* tempOut = nullptr;
    float* temp2 = nullptr;
    int* lowWidths = nullptr;
    int* highWidths = nullptr;
    int* lowHeights = nullptr;
    int* highHeights = nullptr;
};

struct WorkingSetSizes {
    std::size_t blockFloats;  // 0 for no block
    std::size_t lineFloats;
    int nsteps;
    int ringStride;  // 0 for no ring
};

// A ring row's stride for rows of width samples: whole cache lines.
int ringStride(int width);

// The line buffers hold the longest line of the clip with room for its
// extension on both sides.
std::size_t lineBufferFloats(int width, int height);

// Returns null on success, else the message to report; set then holds whatever
// was allocated, for releaseWorkingSet.
const char* allocateWorkingSet(const WorkingSetSizes& sizes, WorkingSet& set);
void releaseWorkingSet(WorkingSet& set);

}  // namespace hushlet
