// The buffers one produced frame works in: allocated at the start of the frame,
// released before it is returned, on every path.
#pragma once

#include <cstddef>

namespace hushlet {

struct WorkingSet {
    float* block = nullptr;  // integer formats only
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
};

// The line buffers hold the longest line of the clip with room for its
// extension on both sides.
std::size_t lineBufferFloats(int width, int height);

// Returns null on success, else the message to report; set then holds whatever
// was allocated, for releaseWorkingSet.
const char* allocateWorkingSet(const WorkingSetSizes& sizes, WorkingSet& set);
void releaseWorkingSet(WorkingSet& set);

}  // namespace hushlet
