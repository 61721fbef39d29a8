// The biorthogonal 9/7 filter bank, held as four arrays owned by the filter
// instance and read by the line steps.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace hushlet {

inline constexpr int DECOMP_LOW_TAPS = 9;
inline constexpr int DECOMP_HIGH_TAPS = 7;
inline constexpr int RECON_LOW_TAPS = 7;
inline constexpr int RECON_HIGH_TAPS = 9;

struct FilterBank {
    const float* decompLow;   // 9 taps, analysis low-pass
    const float* decompHigh;  // 7 taps, analysis high-pass
    const float* reconLow;    // 7 taps, synthesis low-pass
    const float* reconHigh;   // 9 taps, synthesis high-pass
};

// Each filter is symmetric about its centre; these are the IEEE-754 bit patterns of
// elements 0 to the centre. The taps are given as bits, not decimals, so that no
// compiler's decimal conversion can move them by an ulp.
inline constexpr std::array<std::uint32_t, 5> DECOMP_LOW_HALF_BITS = {0x3D1AF203, 0xBCC35FF4, 0xBDE28F0C, 0x3EC13AF2,
                                                                      0x3F5A4A76};
inline constexpr std::array<std::uint32_t, 4> DECOMP_HIGH_HALF_BITS = {0xBD842CF6, 0x3D26A9F2, 0x3ED61031, 0xBF49DA31};
inline constexpr std::array<std::uint32_t, 4> RECON_LOW_HALF_BITS = {0xBD842CF6, 0xBD26A9F2, 0x3ED61031, 0x3F49DA31};
inline constexpr std::array<std::uint32_t, 5> RECON_HIGH_HALF_BITS = {0xBD1AF203, 0xBCC35FF4, 0x3DE28F0C, 0x3EC13AF2,
                                                                      0xBF5A4A76};

template <std::size_t HALF>
constexpr std::array<float, 2 * HALF - 1> makeSymmetricTaps(const std::array<std::uint32_t, HALF>& halfBits) {
    std::array<float, 2 * HALF - 1> taps{};
    for (std::size_t k = 0; k < HALF; ++k) {
        taps[k] = std::bit_cast<float>(halfBits[k]);
        taps[taps.size() - 1 - k] = taps[k];
    }
    return taps;
}

inline constexpr std::array<float, DECOMP_LOW_TAPS> DECOMP_LOW = makeSymmetricTaps(DECOMP_LOW_HALF_BITS);
inline constexpr std::array<float, DECOMP_HIGH_TAPS> DECOMP_HIGH = makeSymmetricTaps(DECOMP_HIGH_HALF_BITS);
inline constexpr std::array<float, RECON_LOW_TAPS> RECON_LOW = makeSymmetricTaps(RECON_LOW_HALF_BITS);
inline constexpr std::array<float, RECON_HIGH_TAPS> RECON_HIGH = makeSymmetricTaps(RECON_HIGH_HALF_BITS);

// The taps themselves, for callers with no filter instance of their own.
inline constexpr FilterBank FILTER_BANK_TAPS = {DECOMP_LOW.data(), DECOMP_HIGH.data(), RECON_LOW.data(),
                                                RECON_HIGH.data()};

// Writes the exact single-precision taps into the four arrays (9, 7, 7 and 9 floats).
void fillFilterBank(float* decompLow, float* decompHigh, float* reconLow, float* reconHigh);

}  // namespace hushlet
