#include "line_steps.h"

#include <algorithm>

#include "line_buffer.h"

namespace hushlet {

void analyzeLine(float* tempIn, float* tempOut, int n, int lowSize, const FilterBank& bank) {
    extendSymmetric(tempIn, n, Extension::WholeSample, Extension::WholeSample);
    const float* x = tempIn + LINE_PAD;
    float* low = tempOut + LINE_PAD;
    float* high = low + lowSize;
    const float* dl = bank.decompLow;
    const float* dh = bank.decompHigh;

    // Both filters are symmetric: the two samples that share a tap are added first.
    for (int i = 0; i < lowSize; ++i) {
        const float* c = x + 2 * i;
        low[i] = dl[4] * c[0] + dl[3] * (c[-1] + c[1]) + dl[2] * (c[-2] + c[2]) + dl[1] * (c[-3] + c[3]) +
                 dl[0] * (c[-4] + c[4]);
    }
    const int highSize = n - lowSize;
    for (int i = 0; i < highSize; ++i) {
        const float* c = x + 2 * i + 1;
        high[i] = dh[3] * c[0] + dh[2] * (c[-1] + c[1]) + dh[1] * (c[-2] + c[2]) + dh[0] * (c[-3] + c[3]);
    }
}

void synthesizeLine(const float* tempIn, float* tempOut, float* temp2, int n, const FilterBank& bank) {
    const int lowSize = (n + 1) >> 1;
    const int highSize = n >> 1;
    // The last band position whose filter still reaches sample n - 1.
    const int last = (n + 2) >> 1;
    const bool odd = (n & 1) != 0;
    const float* rl = bank.reconLow;
    const float* rh = bank.reconHigh;
    float* y = tempOut + LINE_PAD;
    const float* band = temp2 + LINE_PAD;

    // The band kinds are what a whole-sample extension of the line becomes in each
    // band: the low band sits on the even samples, the high band on the odd ones.
    std::copy_n(tempIn + LINE_PAD, lowSize, temp2 + LINE_PAD);
    extendSymmetric(temp2, lowSize, Extension::WholeSample, odd ? Extension::WholeSample : Extension::HalfSample);

    std::fill_n(tempOut, n + 2 * LINE_PAD, 0.0f);

    // Every output sample is 0, plus its low contributions in increasing p, plus its
    // high contributions in increasing p. Each product is rounded before it is added
    // (no contraction into fused multiply-add). This order is what makes the result
    // the same bit for bit on every machine: keep it in any faster version.
    for (int p = -1; p <= last; ++p) {
        const float a = band[p];
        float* out = y + 2 * p;
        out[-3] += rl[0] * a;
        out[-2] += rl[1] * a;
        out[-1] += rl[2] * a;
        out[0] += rl[3] * a;
        out[1] += rl[2] * a;
        out[2] += rl[1] * a;
        out[3] += rl[0] * a;
    }

    std::copy_n(tempIn + LINE_PAD + lowSize, highSize, temp2 + LINE_PAD);
    extendSymmetric(temp2, highSize, Extension::HalfSample, odd ? Extension::HalfSample : Extension::WholeSample);

    for (int p = -2; p <= last; ++p) {
        const float d = band[p];
        float* out = y + 2 * p + 1;
        out[-4] += rh[0] * d;
        out[-3] += rh[1] * d;
        out[-2] += rh[2] * d;
        out[-1] += rh[3] * d;
        out[0] += rh[4] * d;
        out[1] += rh[3] * d;
        out[2] += rh[2] * d;
        out[3] += rh[1] * d;
        out[4] += rh[0] * d;
    }
}

}  // namespace hushlet
