#include "line_buffer.h"

namespace hushlet {

void extendSymmetric(float* buffer, int m, Extension left, Extension right) {
    const int first = LINE_PAD;
    const int last = LINE_PAD + m - 1;
    // A half-sample end repeats the edge element, so its mirror sits one closer.
    const int leftShift = left == Extension::HalfSample ? 1 : 0;
    const int rightShift = right == Extension::HalfSample ? 1 : 0;
    for (int k = 1; k <= LINE_PAD; ++k) {
        buffer[first - k] = buffer[first + k - leftShift];
    }
    for (int k = 1; k <= LINE_PAD; ++k) {
        buffer[last + k] = buffer[last - k + rightShift];
    }
}

}  // namespace hushlet
