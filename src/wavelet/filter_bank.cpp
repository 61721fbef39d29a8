/*
 * Copies the compile-time taps, mirrored halves included, into caller-owned arrays.
 */
#include "filter_bank.h"

#include <algorithm>

namespace hushlet {

void fillFilterBank(float* decompLow, float* decompHigh, float* reconLow, float* reconHigh) {
    // Each copy's length comes from its source array, so the destination needs room for the whole
    // filter.
    std::copy(DECOMP_LOW.begin(), DECOMP_LOW.end(), decompLow);
    std::copy(DECOMP_HIGH.begin(), DECOMP_HIGH.end(), decompHigh);
    std::copy(RECON_LOW.begin(), RECON_LOW.end(), reconLow);
    std::copy(RECON_HIGH.begin(), RECON_HIGH.end(), reconHigh);
}

}  // namespace hushlet
