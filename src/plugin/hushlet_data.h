// The instance record: written once at creation, then only read, by every frame
// at once. It owns its node reference and the four filter-bank arrays.
#pragma once

#include <new>
#include <type_traits>

#include "allocation.h"
#include "filter_bank.h"
#include "filter_settings.h"
#include "kernels.h"
#include "plane_denoise.h"

namespace hushlet {

template <class Api>
struct HushletData {
    typename Api::Node* node;
    const typename Api::VideoInfo* vi;  // the host's, valid while node is held
    float threshold;
    float percent;
    int method;
    int nsteps;
    bool process[MAX_PLANES];
    float* decompLow;
    float* decompHigh;
    float* reconLow;
    float* reconHigh;
    int peak;
    float planeMin[MAX_PLANES];
    float planeMax[MAX_PLANES];
    const Kernels* kernels;  // the best instruction-set level of the machine
};

template <class Api>
FilterBank filterBank(const HushletData<Api>& data) {
    return {data.decompLow, data.decompHigh, data.reconLow, data.reconHigh};
}

template <class Api>
DenoiseParameters denoiseParameters(const HushletData<Api>& data) {
    return {filterBank(data), data.threshold, data.percent, data.method, data.nsteps, data.kernels};
}

template <class Api>
void releaseFilterArrays(HushletData<Api>& data) {
    releaseFloats(data.decompLow);
    releaseFloats(data.decompHigh);
    releaseFloats(data.reconLow);
    releaseFloats(data.reconHigh);
}

// Builds the record around node; on failure releases whatever it allocated (but
// not node) and sets *message.
template <class Api>
HushletData<Api>* buildHushletData(typename Api::Node* node, const typename Api::VideoInfo* vi,
                                   const FilterSettings& settings, const char** message) {
    static_assert(std::is_trivially_destructible_v<HushletData<Api>>);
    HushletData<Api> data{node,
                          vi,
                          settings.threshold,
                          settings.percent,
                          settings.method,
                          settings.nsteps,
                          {settings.process[0], settings.process[1], settings.process[2]},
                          allocateFloats(DECOMP_LOW_TAPS),
                          allocateFloats(DECOMP_HIGH_TAPS),
                          allocateFloats(RECON_LOW_TAPS),
                          allocateFloats(RECON_HIGH_TAPS),
                          settings.peak,
                          {settings.planeMin[0], settings.planeMin[1], settings.planeMin[2]},
                          {settings.planeMax[0], settings.planeMax[1], settings.planeMax[2]},
                          &kernelsFor(bestSimdLevel())};
    if (!data.decompLow || !data.decompHigh || !data.reconLow || !data.reconHigh) {
        releaseFilterArrays(data);
        *message = "Hushlet: malloc failure (filter bank)";
        return nullptr;
    }
    fillFilterBank(data.decompLow, data.decompHigh, data.reconLow, data.reconHigh);

    void* storage = allocateBytes(sizeof(HushletData<Api>));
    if (!storage) {
        releaseFilterArrays(data);
        *message = "Hushlet: malloc failure (instance data)";
        return nullptr;
    }
    return new (storage) HushletData<Api>(data);
}

template <class Api>
void destroyHushletData(HushletData<Api>* data) {
    releaseFilterArrays(*data);
    releaseBytes(data);
}

}  // namespace hushlet
