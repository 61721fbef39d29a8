// One level of the one-dimensional 9/7 analysis and synthesis of a padded line.
// Lines have at least 5 samples; the three buffers are distinct and hold at least
// n + 2 * LINE_PAD elements each.
#pragma once

#include "filter_bank.h"

namespace hushlet {

// n samples at tempIn[LINE_PAD] become lowSize = (n + 1) >> 1 low-band and n >> 1
// high-band coefficients at tempOut[LINE_PAD]; extends tempIn's pads and leaves
// the line itself unchanged.
void analyzeLine(float* tempIn, float* tempOut, int n, int lowSize, const FilterBank& bank);

// n coefficients (low band, then high band) at tempIn[LINE_PAD] become n samples
// at tempOut[LINE_PAD]; temp2 is scratch. tempIn is only read; tempOut elements
// 0 .. n + 2 * LINE_PAD - 1 are overwritten. The result is the same bit for bit on
// every machine, because each sample adds its contributions in one fixed order.
void synthesizeLine(const float* tempIn, float* tempOut, float* temp2, int n, const FilterBank& bank);

}  // namespace hushlet
