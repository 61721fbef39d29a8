// The filter's own part of an instance, which knows nothing of the host: written
// once at creation, then only read, by every frame at once. It owns the four
// filter-bank arrays.
#pragma once

#include "band_gains.h"
#include "filter_bank.h"
#include "filter_settings.h"
#include "kernels.h"
#include "plane_denoise.h"

namespace hushlet {

struct FilterInstance {
    FilterSettings settings;
    float* decompLow;
    float* decompHigh;
    float* reconLow;
    float* reconHigh;
    const Kernels* kernels;  // the best instruction-set level of the machine
    BandGains gains;         // set when settings.automaticThreshold
};

// Returns null, else the message (after the filter's name) of what failed; on
// failure nothing stays allocated.
const char* buildFilterInstance(const FilterSettings& settings, FilterInstance& instance);
void releaseFilterInstance(FilterInstance& instance);

FilterBank filterBank(const FilterInstance& instance);
DenoiseParameters denoiseParameters(const FilterInstance& instance);

}  // namespace hushlet
