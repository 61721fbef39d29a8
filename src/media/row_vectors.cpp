/*
 * Flattens planes into one list of pieces that a scattered transfer can take, with next_ marking
 * the first unfinished one. The constructor skips what was already moved through the same
 * advance() that callers use after each short transfer.
 */
#include "row_vectors.h"

#include <algorithm>
#include <climits>

namespace hushlet::tool {

RowVectors::RowVectors(std::span<const ConstPlaneRows> planes, std::size_t skip) {
    for (const ConstPlaneRows& plane : planes) {
        if (plane.rows == 0)
            continue;
        // Rows with no padding between them are one piece, which the system moves
        // in one go; a frame's rows often are.
        if (plane.stride == static_cast<std::ptrdiff_t>(plane.rowBytes)) {
            const std::size_t bytes = plane.rowBytes * static_cast<std::size_t>(plane.rows);
            vectors_.push_back({const_cast<uint8_t*>(plane.data), bytes});
            continue;
        }
        for (int y = 0; y < plane.rows; ++y)
            vectors_.push_back({const_cast<uint8_t*>(plane.row(y)), plane.rowBytes});
    }
    advance(skip);
}

int RowVectors::pendingCount() const {
    return static_cast<int>(std::min<std::size_t>(vectors_.size() - next_, INT_MAX));
}

// With two pieces of 100 bytes, advance(150) passes the first and leaves the second 50 bytes in,
// 50 long. bytes must not exceed what is pending.
void RowVectors::advance(std::size_t bytes) {
    while (next_ < vectors_.size() && bytes >= vectors_[next_].size) {
        bytes -= vectors_[next_].size;
        ++next_;
    }
    if (bytes > 0) {
        IoPiece& partial = vectors_[next_];
        partial.data += bytes;
        partial.size -= bytes;
    }
}

}  // namespace hushlet::tool
