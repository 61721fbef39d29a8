// The strip kernels transform a column in interleaved order (low coefficient i at
// position 2i, high coefficient i at 2i + 1) and then move it, in place, into the
// pyramid's two bands (low band first). The move follows the permutation's cycles,
// one saved element per cycle; this lists where the cycles start.
#pragma once

namespace hushlet {
// Internal linkage: the instruction-set files inline these into their own code,
// and no copy compiled for one instruction set may be linked into another.
namespace {

// The interleaved position whose value belongs at pyramid position j of a line of
// n values, lowSize = (n + 1) >> 1 of them in the low band.
constexpr int interleavedPosition(int j, int lowSize) { return j < lowSize ? 2 * j : 2 * (j - lowSize) + 1; }

// The inverse: the pyramid position of interleaved position r.
constexpr int pyramidPosition(int r, int lowSize) { return (r & 1) != 0 ? lowSize + (r >> 1) : r >> 1; }

}  // namespace

// Writes the smallest position of every cycle longer than one into leaders, as
// int bit patterns in the floats of a line buffer (fewer than n of them), and
// returns how many there are.
int listInterleaveCycles(int n, float* leaders);

// Element k of such a list.
int cycleLeader(const float* leaders, int k);

}  // namespace hushlet
