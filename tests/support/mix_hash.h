// A cheap, well-mixing 32-bit hash for deterministic test samples.
#pragma once

#include <cstdint>

namespace hushlet_test {

inline std::uint32_t mix(std::uint32_t value) {
    value ^= value >> 16;
    value *= 0x7feb352dU;
    value ^= value >> 15;
    value *= 0x846ca68bU;
    value ^= value >> 16;
    return value;
}

}  // namespace hushlet_test
