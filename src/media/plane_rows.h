// Where the samples of a frame's planes sit in memory that may pad its rows: a
// host frame, or a packed picture. Readers fill them and writers take from them
// in place, so a frame is not copied on its way in or out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace hushlet::tool {

template <class Byte>
struct PlaneRowsOf {
    Byte* data = nullptr;
    std::ptrdiff_t stride = 0;  // bytes from one row to the next
    std::size_t rowBytes = 0;   // the samples of a row
    int rows = 0;

    Byte* row(int y) const { return data + static_cast<std::ptrdiff_t>(y) * stride; }
};

using PlaneRows = PlaneRowsOf<uint8_t>;
using ConstPlaneRows = PlaneRowsOf<const uint8_t>;

std::vector<ConstPlaneRows> readOnly(std::span<const PlaneRows> planes);

// The bytes of samples in the planes.
std::size_t rowsBytes(std::span<const PlaneRows> planes);
std::size_t rowsBytes(std::span<const ConstPlaneRows> planes);

// from and to have planes of the same shape.
void copyRows(std::span<const ConstPlaneRows> from, std::span<const PlaneRows> to);

}  // namespace hushlet::tool
