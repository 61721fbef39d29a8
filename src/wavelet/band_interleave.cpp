#include "band_interleave.h"

#include <cstring>

namespace hushlet {

static_assert(sizeof(int) == sizeof(float));

int listInterleaveCycles(int n, float* leaders) {
    const int lowSize = (n + 1) >> 1;
    int count = 0;
    for (int start = 1; start < n; ++start) {
        int j = interleavedPosition(start, lowSize);
        if (j == start) {
            continue;
        }
        // start leads its cycle when the walk comes back before meeting a smaller position.
        while (j > start) {
            j = interleavedPosition(j, lowSize);
        }
        if (j == start) {
            std::memcpy(leaders + count, &start, sizeof start);
            ++count;
        }
    }
    return count;
}

int cycleLeader(const float* leaders, int k) {
    int leader = 0;
    std::memcpy(&leader, leaders + k, sizeof leader);
    return leader;
}

}  // namespace hushlet
