// The padded line buffer: a sequence of m floats at LINE_PAD onward with LINE_PAD
// elements of room on each side for its symmetric extension. A buffer that serves
// lines of up to n samples needs at least n + 2 * LINE_PAD elements.
#pragma once

namespace hushlet {

inline constexpr int LINE_PAD = 10;

enum class Extension {
    WholeSample,  // mirror about the edge element, which is not repeated
    HalfSample,   // mirror between the edge element and its neighbour outside
};

// Fills all LINE_PAD elements of the left pad, then of the right pad, by copying
// mirrored elements; the sequence itself is not changed. The filters read only
// the few pad elements next to the sequence; for a short sequence the outer pad
// elements mirror positions outside it and receive values that nobody reads.
void extendSymmetric(float* buffer, int m, Extension left, Extension right);

}  // namespace hushlet
