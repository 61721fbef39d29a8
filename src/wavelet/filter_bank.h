// The biorthogonal 9/7 filter bank, held as four arrays owned by the filter
// instance and read by the line steps.
#pragma once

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

// Writes the exact single-precision taps into the four arrays.
void fillFilterBank(float* decompLow, float* decompHigh, float* reconLow, float* reconHigh);

}  // namespace hushlet
