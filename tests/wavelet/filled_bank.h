// A filter bank filled the way a filter instance fills its own.
#pragma once

#include <array>

#include "filter_bank.h"

namespace hushlet {

struct FilledBank {
    std::array<float, DECOMP_LOW_TAPS> decompLow{};
    std::array<float, DECOMP_HIGH_TAPS> decompHigh{};
    std::array<float, RECON_LOW_TAPS> reconLow{};
    std::array<float, RECON_HIGH_TAPS> reconHigh{};

    FilledBank() { fillFilterBank(decompLow.data(), decompHigh.data(), reconLow.data(), reconHigh.data()); }
    FilterBank view() const { return {decompLow.data(), decompHigh.data(), reconLow.data(), reconHigh.data()}; }
};

}  // namespace hushlet
