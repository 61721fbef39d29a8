/*
 * Converts, measures and copies row views, which point at samples they do not own.
 */
#include "plane_rows.h"

#include <cstring>

namespace hushlet::tool {

namespace {

template <class Byte>
std::size_t countBytes(std::span<const PlaneRowsOf<Byte>> planes) {
    std::size_t bytes = 0;
    // The stride is left out, so padding between rows is not counted.
    for (const PlaneRowsOf<Byte>& plane : planes)
        bytes += plane.rowBytes * static_cast<std::size_t>(plane.rows);
    return bytes;
}

}  // namespace

std::vector<ConstPlaneRows> readOnly(std::span<const PlaneRows> planes) {
    std::vector<ConstPlaneRows> rows;
    for (const PlaneRows& plane : planes)
        rows.push_back({plane.data, plane.stride, plane.rowBytes, plane.rows});
    return rows;
}

std::size_t rowsBytes(std::span<const PlaneRows> planes) {
    return countBytes(planes);
}

std::size_t rowsBytes(std::span<const ConstPlaneRows> planes) {
    return countBytes(planes);
}

void copyRows(std::span<const ConstPlaneRows> from, std::span<const PlaneRows> to) {
    // Goes row by row because the two strides may differ. The loops follow from's shape alone, so
    // to needs at least as many planes and rows, and memcpy needs memory that does not overlap.
    for (std::size_t i = 0; i < from.size(); ++i)
        for (int y = 0; y < from[i].rows; ++y)
            std::memcpy(to[i].row(y), from[i].row(y), from[i].rowBytes);
}

}  // namespace hushlet::tool
