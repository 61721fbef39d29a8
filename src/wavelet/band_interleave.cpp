#include "band_interleave.h"

namespace hushlet {

bool leadsInterleaveCycle(int start, int n) {
    const int lowSize = (n + 1) >> 1;
    int j = pyramidPosition(start, lowSize);
    if (j == start) {
        return false;
    }
    // The walk comes back to start before meeting a smaller row only if start leads.
    while (j > start) {
        j = pyramidPosition(j, lowSize);
    }
    return j == start;
}

}  // namespace hushlet
