/*
 * Sizes, allocates and frees the scratch memory behind a WorkingSet. Allocation stops at the first
 * group that fails and frees nothing itself, so the caller has to pass the set to
 * releaseWorkingSet after a failure as well as after success.
 */
#include "working_set.h"

#include <algorithm>

#include "allocation.h"

namespace hushlet {

namespace {

// 32 floats beyond the longest line: its LINE_PAD elements on either side and more.
constexpr std::size_t LINE_ROOM = 32;

}  // namespace

int ringStride(int width) {
    constexpr int LINE_FLOATS = 16;
    // Rounds up to a multiple of 16 floats, 64 bytes: width 100 gives 115 / 16 = 7, so 112, while
    // 96 stays 96.
    return (width + LINE_FLOATS - 1) / LINE_FLOATS * LINE_FLOATS;
}

std::size_t lineBufferFloats(int width, int height) {
    return static_cast<std::size_t>(std::max(width, height)) + LINE_ROOM;
}

const char* allocateWorkingSet(const WorkingSetSizes& sizes, WorkingSet& set) {
    if (sizes.blockFloats > 0) {
        set.block = allocateFloats(sizes.blockFloats);
        if (!set.block) {
            return "malloc failure (block)";
        }
    }

    if (sizes.ringStride > 0) {
        // Without a ring the stride keeps its default of 0.
        set.ringStride = sizes.ringStride;
        set.ring = allocateFloats(static_cast<std::size_t>(ROW_RING_ROWS) * static_cast<std::size_t>(sizes.ringStride));
        if (!set.ring) {
            return "malloc failure (ring)";
        }
    }

    set.tempIn = allocateFloats(sizes.lineFloats);
    set.tempOut = allocateFloats(sizes.lineFloats);
    set.temp2 = allocateFloats(sizes.lineFloats);
    if (!set.tempIn || !set.tempOut || !set.temp2) {
        return "malloc failure (tempIn/tempOut/temp2)";
    }
    // The extension of a short line copies pad elements that no step has written
    // yet (their values are never used); start them defined.
    for (float* line : {set.tempIn, set.tempOut, set.temp2}) {
        std::fill_n(line, sizes.lineFloats, 0.0f);
    }

    // nsteps must not be negative, since the cast would turn it into a huge count.
    const auto levels = static_cast<std::size_t>(sizes.nsteps);
    set.lowWidths = allocateArray<int>(levels);
    set.highWidths = allocateArray<int>(levels);
    set.lowHeights = allocateArray<int>(levels);
    set.highHeights = allocateArray<int>(levels);
    if (!set.lowWidths || !set.highWidths || !set.lowHeights || !set.highHeights) {
        return "malloc failure (lowWidths/highWidths/lowHeights/highHeights)";
    }
    return nullptr;
}

void releaseWorkingSet(WorkingSet& set) {
    releaseFloats(set.block);
    releaseFloats(set.ring);
    releaseFloats(set.tempIn);
    releaseFloats(set.tempOut);
    releaseFloats(set.temp2);
    releaseBytes(set.lowWidths);
    releaseBytes(set.highWidths);
    releaseBytes(set.lowHeights);
    releaseBytes(set.highHeights);
    // Back to null pointers and a zero stride, so nothing dangles and a second release sees only
    // nulls.
    set = WorkingSet{};
}

}  // namespace hushlet
