// The shifted average over one frame (translation-invariant denoising by cycle
// spinning). For each selected plane the output is the average, over the K x K
// offsets (dx, dy), 0 <= dx, dy < K, of: the plane with dx columns added on its
// left and dy rows on its top, each a mirror image of the plane's first columns or
// rows (folding back again where the plane is narrower than the shift, never
// wrapping around); denoised as the single pass denoises a plane, with its level
// count; with those columns and rows removed again. The sum runs over dx, then dy
// within it, in single precision, from (0, 0); it is divided by K * K, then
// rounded and clamped once as the single pass does (float planes: clamped).
//
// Shifts share their work: for each dx the first row pass of every source row is
// made once and the K shifted planes are built from those rows; the running sum
// is taken as the last inverse level gives its rows.
//
// With the automatic threshold each plane's threshold is chosen from its own
// unshifted decomposition, the (0, 0) offset's, and serves every offset.
#pragma once

#include "filter_instance.h"
#include "frame_view.h"

namespace hushlet {

// What the automatic threshold chose for each selected plane, on the 8-bit scale.
struct ChosenThresholds {
    double threshold[MAX_PLANES];  // as the filter takes it when given
    double noise[MAX_PLANES];
};

// Returns null, else the message (after the filter's name) of what failed. chosen
// is set for the selected planes when the instance chooses its threshold.
const char* denoiseFrameShifted(const FilterInstance& filter, const FrameView& frame, ChosenThresholds& chosen);

}  // namespace hushlet
