// The four plane passes of one transform level, as a table that each instruction
// set fills. The level loops of plane_transform run whichever table they are given;
// every table gives the same results bit for bit.
#pragma once

#include <cstddef>

#include "filter_bank.h"

namespace hushlet {

// The frame's three line buffers, each of at least the longest row or column of
// the plane plus 2 * LINE_PAD floats. The passes use them as scratch only.
struct TransformBuffers {
    float* tempIn;
    float* tempOut;
    float* temp2;
};

// Transforms, in place, every row (or every column) of the top-left width x height
// region of a plane with the given stride, one level, forward or inverse. A
// table's row and column passes may hand the region's rows to each other in
// another order (the SIMD ones do, see band_interleave.h): only a whole level,
// rows then columns forward and columns then rows inverse, is the same in every
// table.
using PlanePass = void (*)(float* plane, int stride, int width, int height, const TransformBuffers& buffers,
                           const FilterBank& bank);

// Transforms one row of n samples from in to out (the same row, or another), one
// level, forward or inverse; the line buffers are scratch. For the first and last
// row pass of a plane, when the rows come from or go to elsewhere.
using RowStep = void (*)(const float* in, float* out, int n, const TransformBuffers& buffers,
                         const FilterBank& bank);

// Receives row y of a last inverse level's target (RowTarget).
using RowSink = void (*)(void* context, int y, const float* row);

// Rows stride apart, row r at row(r): a mask of all ones for a plane of rows,
// one less than a power of two for a ring of them, 0 for a single row.
struct RowSet {
    float* first;
    std::ptrdiff_t stride;
    int mask;

    float* row(int r) const { return first + static_cast<std::ptrdiff_t>(r & mask) * stride; }
};

// Where a plane's last inverse level puts its finished rows: natural row y, from
// firstRow on (the rows above are dropped), from sample firstColumn to the
// region's width, becomes row r = y - firstRow of the target. Its samples go
// into row r of rows as they are or, with addends, added to row r of those
// (addend + sample; the addends may be the rows themselves); then, with a
// sink, the row goes to it as row r. So a sum of shifted planes is the
// destination of the level's own stores, and takes no copy of its rows.
// Streaming rows are not read again soon: a table may write them past the
// cache.
struct RowTarget {
    RowSet rows;
    RowSet addends;  // none where first is null
    int firstRow;
    int firstColumn;
    bool streaming;
    RowSink sink;  // or none
    void* context;
};

// Each finished row (from firstRow and firstColumn on) written into row alone
// and from there given to sink.
inline RowTarget givenThrough(float* row, RowSink sink, void* context, int firstRow = 0, int firstColumn = 0) {
    return {{row, 0, 0}, {}, firstRow, firstColumn, false, sink, context};
}

// Gives natural row y of a region whose rows come from elsewhere. It is asked
// for each row at least once; after the highest row asked for so far it may be
// asked for any of the ROW_SOURCE_REACH rows below it, and its rows stay valid
// that long, so that a source may keep its rows in a ring of that many.
using RowSource = const float* (*)(void* context, int y);
inline constexpr int ROW_SOURCE_REACH = 9;

// The last inverse level, columns then rows, of a plane whose rows then leave it:
// each finished row goes to target instead of back into the plane, whose contents
// are used up; target's rows may not be the plane's nor the line buffers' other
// than tempIn. Step m gives natural rows 2m and 2m + 1 (those below height); a
// call runs steps firstStep .. endStep - 1, and a plane's steps are run in order
// from 0 up to (height + 1) / 2, each once, so that the levels of several planes
// can take turns and give their rows in step with each other.
using LevelGivingRows = void (*)(float* plane, int stride, int width, int height, int firstStep, int endStep,
                                 const TransformBuffers& buffers, const FilterBank& bank, const RowTarget& target);

// A plane's first column analysis (the shrink table's analyzeColumnsOfRows, of
// the same level) may be written over a plane whose last level is being given,
// of a low band as long or longer by k: its step s after the level's step
// s + FOLLOWING_STEPS + k, since every table then writes only rows that the level
// has read for the last time.
inline constexpr int FOLLOWING_STEPS = 3;

struct WaveletKernels {
    PlanePass analyzeRows;
    PlanePass analyzeColumns;
    PlanePass synthesizeColumns;
    PlanePass synthesizeRows;
    RowStep analyzeRow;
    RowStep synthesizeRow;
    LevelGivingRows synthesizeLevelGivingRows;
};

// Line by line through the line buffers, exactly as the algorithm is written.
extern const WaveletKernels PORTABLE_WAVELET_KERNELS;

}  // namespace hushlet
