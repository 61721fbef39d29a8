// The guard check: the bytes before and after every plane and the padding past
// each row's visible width hold a known pattern from the frame's making until its
// last reference goes, when any change is reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ehost {

struct Plane {
    uint8_t* allocation = nullptr;  // GUARD_SIZE bytes, the rows, GUARD_SIZE bytes
    uint8_t* data = nullptr;
    ptrdiff_t stride = 0;
    int width = 0;  // in samples
    int height = 0;
    size_t rowBytes = 0;  // the visible part of a row
};

// Keeps every plane start on a 64-byte boundary.
inline constexpr size_t GUARD_SIZE = 64;

size_t planeAllocationSize(const Plane& plane);
void fillGuards(const Plane& plane);
// Where the first written guard byte is, for example "byte 40 of row 1, past its
// 40 visible bytes", or empty when the guards are intact.
std::string findGuardDamage(const Plane& plane);

}  // namespace ehost
