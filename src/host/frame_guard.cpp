/*
 * Lays out, fills and inspects the guard bytes around a plane. fillGuards() and findGuardDamage()
 * must cover exactly the same three regions: the block in front, the padding of each row and the
 * block behind. Both rely on stride and height staying as they were at allocation.
 */
#include "frame_guard.h"

#include <cstring>

#include "embedded_host.h"

namespace ehost {

namespace {

// The offset of the first byte in [begin, begin + size) that is not GUARD_BYTE, or -1.
ptrdiff_t firstWritten(const uint8_t* begin, size_t size) {
    for (size_t i = 0; i < size; ++i)
        if (begin[i] != GUARD_BYTE) return static_cast<ptrdiff_t>(i);
    return -1;
}

}  // namespace

// Used for both allocating and releasing, so the two sizes agree: a stride of 128 and 10 rows give
// 128 + 1280 = 1408 bytes.
size_t planeAllocationSize(const Plane& p) {
    return 2 * GUARD_SIZE + static_cast<size_t>(p.stride) * static_cast<size_t>(p.height);
}

void fillGuards(const Plane& p) {
    std::memset(p.allocation, GUARD_BYTE, GUARD_SIZE);
    std::memset(p.data + p.stride * p.height, GUARD_BYTE, GUARD_SIZE);
    for (int y = 0; y < p.height; ++y)
        std::memset(p.data + p.stride * y + p.rowBytes, GUARD_BYTE, static_cast<size_t>(p.stride) - p.rowBytes);
}

// Stops at the first damage, searching front to back. In front, offsets count back from the
// plane's start: index 60 of the block is reported as byte 60 - 64 = -4.
std::string findGuardDamage(const Plane& p) {
    if (ptrdiff_t at = firstWritten(p.allocation, GUARD_SIZE); at >= 0)
        return "byte " + std::to_string(at - static_cast<ptrdiff_t>(GUARD_SIZE)) + ", before the plane's start";
    for (int y = 0; y < p.height; ++y) {
        const uint8_t* pad = p.data + p.stride * y + p.rowBytes;
        if (ptrdiff_t at = firstWritten(pad, static_cast<size_t>(p.stride) - p.rowBytes); at >= 0)
            return "byte " + std::to_string(p.rowBytes + static_cast<size_t>(at)) + " of row " + std::to_string(y) +
                   ", past its " + std::to_string(p.rowBytes) + " visible bytes";
    }
    if (ptrdiff_t at = firstWritten(p.data + p.stride * p.height, GUARD_SIZE); at >= 0)
        return "byte " + std::to_string(at) + " after the plane's last row";
    return {};
}

}  // namespace ehost
