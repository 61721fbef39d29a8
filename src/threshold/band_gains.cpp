/*
 * Measures each band's gain by building its equivalent one-dimensional filter and summing the
 * squares of its taps. Starting from a unit impulse, every level convolves the low chain with taps
 * spread 1 << level apart, once for the high band and once for the low band that the next level
 * builds on. Analysis and synthesis run one after the other in the same two scratch buffers.
 */
#include "band_gains.h"

#include <algorithm>
#include <cstddef>

#include "allocation.h"
#include "filter_bank.h"

namespace hushlet {

namespace {

// The longest equivalent filter of levels levels: each level adds (taps - 1) << level.
std::size_t equivalentLength(int levels) {
    // The steps 1, 2, 4, ... sum to 2^levels - 1: nine taps over three levels would need 1 + 8 * 7
    // = 57. Both buffers get this size, so no other filter's chain may be longer.
    return 1 + static_cast<std::size_t>(DECOMP_LOW_TAPS - 1) * ((std::size_t{1} << levels) - 1);
}

template <std::size_t N>
std::size_t convolveUpsampled(const double* filter, std::size_t length, const std::array<float, N>& taps, int step,
                              double* result) {
    const std::size_t resultLength = length + (N - 1) * static_cast<std::size_t>(step);
    std::fill_n(result, resultLength, 0.0);
    for (std::size_t i = 0; i < length; ++i) {
        for (std::size_t k = 0; k < N; ++k) {
            // Filter {1, 2} with taps {1, 1} at step 2 gives {1, 2, 1, 2}.
            result[i + k * static_cast<std::size_t>(step)] += filter[i] * static_cast<double>(taps[k]);
        }
    }
    return resultLength;
}

double energyOf(const double* filter, std::size_t length) {
    double energy = 0;
    for (std::size_t i = 0; i < length; ++i) {
        energy += filter[i] * filter[i];
    }
    return energy;
}

// The low chain is kept in low and carried from level to level through next.
template <std::size_t L, std::size_t H>
void fillEnergies(const std::array<float, L>& lowTaps, const std::array<float, H>& highTaps, int levels,
                  double* low, double* next, LevelEnergies& energies) {
    low[0] = 1.0;
    std::size_t length = 1;
    for (int level = 0; level < levels; ++level) {
        const int step = 1 << level;
        // The high band comes first, while low still holds the previous level; next is only
        // scratch here and is overwritten by the low convolution.
        energies.high[level] = energyOf(next, convolveUpsampled(low, length, highTaps, step, next));
        length = convolveUpsampled(low, length, lowTaps, step, next);
        // Swaps the local pointers only, so the caller still releases its own.
        std::swap(low, next);
        energies.low[level] = energyOf(low, length);
    }
}

}  // namespace

const char* computeBandGains(int levels, BandGains& gains) {
    // Levels of 0 become 1; array entries from gains.levels on are left unwritten.
    gains.levels = std::clamp(levels, 1, MAX_GAIN_LEVELS);
    const std::size_t length = equivalentLength(gains.levels);
    double* low = allocateArray<double>(length);
    double* next = allocateArray<double>(length);
    if (!low || !next) {
        releaseBytes(low);
        releaseBytes(next);
        return "malloc failure (band gains)";
    }
    fillEnergies(DECOMP_LOW, DECOMP_HIGH, gains.levels, low, next, gains.analysis);
    fillEnergies(RECON_LOW, RECON_HIGH, gains.levels, low, next, gains.synthesis);
    releaseBytes(low);
    releaseBytes(next);
    return nullptr;
}

}  // namespace hushlet
