// The shifted average's mirrored edges: a plane extended at its start by a mirror
// image of its first columns or rows, folding back again where the plane is
// shorter than the extension, never wrapping around.
#pragma once

namespace hushlet {

// Source column or row k of the plane that extends one of length n by mirroring
// at its start; k may be negative.
int mirroredIndex(int k, int n);

// Fills row[0 .. shift - 1] with the mirrored columns in front of the n samples
// at row[shift].
void mirrorColumnsInFront(float* row, int n, int shift);

}  // namespace hushlet
