// How white noise passes through the filter's own transform, level by level: the
// energy of the equivalent filter of each band in one dimension, for analysis
// (the variance a band's coefficients get from unit noise in the samples) and for
// synthesis (the squared error a unit error in a coefficient leaves in the
// samples). A band of rows filtered one way and columns another multiplies the
// two dimensions' energies.
#pragma once

namespace hushlet {

// As many levels as the filter ever runs.
inline constexpr int MAX_GAIN_LEVELS = 13;

struct LevelEnergies {
    double low[MAX_GAIN_LEVELS];   // finest level first
    double high[MAX_GAIN_LEVELS];
};

struct BandGains {
    int levels;
    LevelEnergies analysis;
    LevelEnergies synthesis;
};

// Returns null, else the message (after the filter's name) of the allocation that
// failed; the scratch it needs grows with 2^levels and is released before it returns.
const char* computeBandGains(int levels, BandGains& gains);

}  // namespace hushlet
