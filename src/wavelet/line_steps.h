// One level of the one-dimensional 9/7 analysis and synthesis of a padded line.
#pragma once

#include "filter_bank.h"

namespace hushlet {

// n samples at tempIn[LINE_PAD] become lowSize = (n + 1) >> 1 low-band and n >> 1
// high-band coefficients at tempOut[LINE_PAD]; extends tempIn's pads.
void analyzeLine(float* tempIn, float* tempOut, int n, int lowSize, const FilterBank& bank);

// n coefficients (low band, then high band) at tempIn[LINE_PAD] become n samples
// at tempOut[LINE_PAD]; temp2 is scratch.
void synthesizeLine(const float* tempIn, float* tempOut, float* temp2, int n, const FilterBank& bank);

}  // namespace hushlet
