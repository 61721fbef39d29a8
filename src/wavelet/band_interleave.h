// The two orders of a region's rows between the passes of the SIMD kernels. The
// row passes move each row while they transform it: forward into band order (row y
// to pyramidPosition(y): even rows to the top half, odd rows to the bottom half),
// inverse back into natural order. So the column passes find in the top half the
// rows that make the low band and in the bottom half those that make the high
// band, and transform in place with no row moves of their own.
#pragma once

namespace hushlet {
// Internal linkage: the instruction-set files inline these into their own code,
// and no copy compiled for one instruction set may be linked into another.
namespace {

// Where natural row r of n rows goes in band order, lowSize = (n + 1) >> 1.
constexpr int pyramidPosition(int r, int lowSize) { return (r & 1) != 0 ? lowSize + (r >> 1) : r >> 1; }

// The inverse: the natural row of band-order row j.
constexpr int interleavedPosition(int j, int lowSize) { return j < lowSize ? 2 * j : 2 * (j - lowSize) + 1; }

}  // namespace

// Whether row start is the smallest of its cycle of the move, one longer than one
// row: each such cycle is moved once, from its smallest row.
bool leadsInterleaveCycle(int start, int n);

}  // namespace hushlet
