// What the filter's frame work holds, through the benchmark's own allocation
// functions: the most bytes it held at once beyond what it held at the last reset, a
// frame's working set when the frame allocates and frees it all.
#pragma once

#include <cstddef>

namespace hushlet::bench {

void resetHeldPeak();
std::size_t heldPeakBytes();

}  // namespace hushlet::bench
