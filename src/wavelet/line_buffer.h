// The padded line buffer: a sequence of m floats at LINE_PAD onward with LINE_PAD
// elements of room on each side for its symmetric extension.
#pragma once

namespace hushlet {

inline constexpr int LINE_PAD = 10;

enum class Extension {
    WholeSample,  // mirror about the edge element, which is not repeated
    HalfSample,   // mirror between the edge element and its neighbour outside
};

void extendSymmetric(float* buffer, int m, Extension left, Extension right);

}  // namespace hushlet
