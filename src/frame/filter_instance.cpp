/*
 * Builds the state that all frames share and hands out views of it. Building allocates the four
 * filter arrays, fills them and, for an automatic threshold, computes the band gains; a failure at
 * any step releases the arrays. The parameters borrow the arrays and kernels, so the instance must
 * outlive their use.
 */
#include "filter_instance.h"

#include "allocation.h"

namespace hushlet {

const char* buildFilterInstance(const FilterSettings& settings, FilterInstance& instance) {
    instance = FilterInstance{settings,
                              allocateFloats(DECOMP_LOW_TAPS),
                              allocateFloats(DECOMP_HIGH_TAPS),
                              allocateFloats(RECON_LOW_TAPS),
                              allocateFloats(RECON_HIGH_TAPS),
                              &kernelsFor(bestSimdLevel()),
                              {}};
    // The assignment above set all four pointers, each to an array or null, so a partial failure
    // can be released as a whole.
    if (!instance.decompLow || !instance.decompHigh || !instance.reconLow || !instance.reconHigh) {
        releaseFilterInstance(instance);
        return "malloc failure (filter bank)";
    }
    fillFilterBank(instance.decompLow, instance.decompHigh, instance.reconLow, instance.reconHigh);
    if (settings.automaticThreshold) {
        if (const char* message = computeBandGains(settings.nsteps, instance.gains)) {
            releaseFilterInstance(instance);
            return message;
        }
    }
    return nullptr;
}

void releaseFilterInstance(FilterInstance& instance) {
    releaseFloats(instance.decompLow);
    releaseFloats(instance.decompHigh);
    releaseFloats(instance.reconLow);
    releaseFloats(instance.reconHigh);
    // Nulling the pointers makes a second release harmless, since releasing null is allowed.
    instance.decompLow = instance.decompHigh = instance.reconLow = instance.reconHigh = nullptr;
}

FilterBank filterBank(const FilterInstance& instance) {
    return {instance.decompLow, instance.decompHigh, instance.reconLow, instance.reconHigh};
}

DenoiseParameters denoiseParameters(const FilterInstance& instance) {
    const FilterSettings& s = instance.settings;
    return {filterBank(instance), s.threshold, s.percent, s.method, s.nsteps, instance.kernels};
}

}  // namespace hushlet
