// The plane passes over SIMD lanes. The row passes work along each row, a vector
// of coefficients at a time, from the row split into its even and odd samples. The
// column passes work straight on the plane, on strips of adjacent columns, one
// column per lane: each strip is transformed in interleaved order with a delay of
// two rows, so that no row is overwritten before it has been read, and then moved
// into its two bands (band_interleave.h), so that strips need no scratch beyond a
// few registers and the cycle list.
//
// Every lane computes exactly what the portable line steps compute: the same
// products, added in the same order, from the same zero in the synthesis. So the
// results are the same bit for bit at every level and on every machine.
//
// Only the instruction-set files include this header, each with its own lane
// types; everything here has internal linkage, so that no code compiled for one
// instruction set is linked into another, and it calls no inline function or
// template from elsewhere for the same reason.
#pragma once

#include <cstddef>
#include <cstring>

#include "band_interleave.h"
#include "filter_bank.h"
#include "wavelet_kernels.h"

namespace hushlet {
namespace {

// A band, or the even or odd samples of a row, sits from BAND_START of a line
// buffer, with room before it for the two mirrored elements the filters read.
constexpr int BAND_START = 8;

// Position p of a sequence of m values, mirrored at each end about the edge
// element (whole-sample) or between it and its neighbour outside (half-sample).
// Positions beyond the filters' reach, read only by unused lanes, are clamped.
int mirrorPosition(int p, int m, bool leftHalf, bool rightHalf) {
    if (p < 0) {
        p = leftHalf ? -p - 1 : -p;
    }
    if (p > m - 1) {
        p = rightHalf ? 2 * m - 1 - p : 2 * m - 2 - p;
    }
    return p < 0 ? 0 : (p > m - 1 ? m - 1 : p);
}

// Stores the first count (at least 1) lanes of v.
template <class V>
void storeFirst(float* p, typename V::Reg v, int count) {
    if (count >= V::COUNT) {
        V::store(p, v);
        return;
    }
    float lanes[V::COUNT];
    V::store(lanes, v);
    std::memcpy(p, lanes, sizeof(float) * static_cast<std::size_t>(count));
}

// Stores the first count (at least 1) of even[0], odd[0], even[1], odd[1], ...
template <class V>
void storeFirstInterleaved(float* p, typename V::Reg even, typename V::Reg odd, int count) {
    if (count >= 2 * V::COUNT) {
        V::interleave(even, odd, p);
        return;
    }
    float lanes[2 * V::COUNT];
    V::interleave(even, odd, lanes);
    std::memcpy(p, lanes, sizeof(float) * static_cast<std::size_t>(count));
}

template <class V>
struct AnalysisTaps {
    typename V::Reg low[5];   // decompLow[0 .. 4]
    typename V::Reg high[4];  // decompHigh[0 .. 3]

    explicit AnalysisTaps(const FilterBank& bank) {
        for (int k = 0; k < 5; ++k) {
            low[k] = V::broadcast(bank.decompLow[k]);
        }
        for (int k = 0; k < 4; ++k) {
            high[k] = V::broadcast(bank.decompHigh[k]);
        }
    }
};

template <class V>
struct SynthesisTaps {
    typename V::Reg low[4];   // reconLow[0 .. 3]
    typename V::Reg high[5];  // reconHigh[0 .. 4]

    explicit SynthesisTaps(const FilterBank& bank) {
        for (int k = 0; k < 4; ++k) {
            low[k] = V::broadcast(bank.reconLow[k]);
        }
        for (int k = 0; k < 5; ++k) {
            high[k] = V::broadcast(bank.reconHigh[k]);
        }
    }
};

// x(k) is the sample k positions from the centre of the coefficient, k = -4 .. 4
// for the low band and -3 .. 3 for the high band. The two samples that share a tap
// are added first, then the products from the centre outwards, as analyzeLine does.
template <class V, class Samples>
typename V::Reg analyzeLow(const AnalysisTaps<V>& taps, const Samples& x) {
    typename V::Reg sum = V::mul(taps.low[4], x(0));
    sum = V::add(sum, V::mul(taps.low[3], V::add(x(-1), x(1))));
    sum = V::add(sum, V::mul(taps.low[2], V::add(x(-2), x(2))));
    sum = V::add(sum, V::mul(taps.low[1], V::add(x(-3), x(3))));
    return V::add(sum, V::mul(taps.low[0], V::add(x(-4), x(4))));
}

template <class V, class Samples>
typename V::Reg analyzeHigh(const AnalysisTaps<V>& taps, const Samples& x) {
    typename V::Reg sum = V::mul(taps.high[3], x(0));
    sum = V::add(sum, V::mul(taps.high[2], V::add(x(-1), x(1))));
    sum = V::add(sum, V::mul(taps.high[1], V::add(x(-2), x(2))));
    return V::add(sum, V::mul(taps.high[0], V::add(x(-3), x(3))));
}

// y(k) is the coefficient at interleaved position 2m + k, k = -3 .. 5: for even k
// the low coefficient a[m + k / 2], for odd k the high coefficient
// d[m + (k - 1) / 2]. Output 2m (even) and 2m + 1 (odd) start from zero and add
// their low contributions in increasing band position, then their high ones, the
// order in which synthesizeLine accumulates them.
template <class V, class Coefficients>
typename V::Reg synthesizeEven(const SynthesisTaps<V>& taps, const Coefficients& y) {
    typename V::Reg sum = V::zero();
    sum = V::add(sum, V::mul(taps.low[1], y(-2)));
    sum = V::add(sum, V::mul(taps.low[3], y(0)));
    sum = V::add(sum, V::mul(taps.low[1], y(2)));
    sum = V::add(sum, V::mul(taps.high[1], y(-3)));
    sum = V::add(sum, V::mul(taps.high[3], y(-1)));
    sum = V::add(sum, V::mul(taps.high[3], y(1)));
    return V::add(sum, V::mul(taps.high[1], y(3)));
}

template <class V, class Coefficients>
typename V::Reg synthesizeOdd(const SynthesisTaps<V>& taps, const Coefficients& y) {
    typename V::Reg sum = V::zero();
    sum = V::add(sum, V::mul(taps.low[0], y(-2)));
    sum = V::add(sum, V::mul(taps.low[2], y(0)));
    sum = V::add(sum, V::mul(taps.low[2], y(2)));
    sum = V::add(sum, V::mul(taps.low[0], y(4)));
    sum = V::add(sum, V::mul(taps.high[0], y(-3)));
    sum = V::add(sum, V::mul(taps.high[2], y(-1)));
    sum = V::add(sum, V::mul(taps.high[4], y(1)));
    sum = V::add(sum, V::mul(taps.high[2], y(3)));
    return V::add(sum, V::mul(taps.high[0], y(5)));
}

// ---- Rows ----

// One row of n samples: its even samples go to evenBuffer and its odd samples to
// oddBuffer, both from BAND_START, with their mirrored neighbours; then the low
// and the high band are written over the row.
template <class V>
void analyzeRow(float* row, int n, float* evenBuffer, float* oddBuffer, const AnalysisTaps<V>& taps) {
    const int lowSize = (n + 1) >> 1;
    const int highSize = n >> 1;
    float* even = evenBuffer + BAND_START;
    float* odd = oddBuffer + BAND_START;
    int j = 0;
    for (; 2 * (j + V::COUNT) <= n; j += V::COUNT) {
        typename V::Reg e;
        typename V::Reg o;
        V::deinterleave(row + 2 * j, e, o);
        V::store(even + j, e);
        V::store(odd + j, o);
    }
    // The rest, the whole-sample mirror past the end, and what the last vector's
    // unused lanes read.
    for (int k = j; k <= lowSize + V::COUNT; ++k) {
        even[k] = row[mirrorPosition(2 * k, n, false, false)];
    }
    for (int k = j; k < lowSize + V::COUNT; ++k) {
        odd[k] = row[mirrorPosition(2 * k + 1, n, false, false)];
    }
    even[-1] = row[2];
    even[-2] = row[4];
    odd[-1] = row[1];
    odd[-2] = row[3];

    for (int i = 0; i < lowSize; i += V::COUNT) {
        const auto x = [&](int k) {
            return (k & 1) != 0 ? V::load(odd + i + ((k - 1) >> 1)) : V::load(even + i + (k >> 1));
        };
        storeFirst<V>(row + i, analyzeLow(taps, x), lowSize - i);
    }
    for (int i = 0; i < highSize; i += V::COUNT) {
        const auto x = [&](int k) {
            return (k & 1) != 0 ? V::load(even + i + ((k + 1) >> 1)) : V::load(odd + i + (k >> 1));
        };
        storeFirst<V>(row + lowSize + i, analyzeHigh(taps, x), highSize - i);
    }
}

// One row of n coefficients: the low band goes to lowBuffer and the high band to
// highBuffer, both from BAND_START, with their mirrored neighbours; then the
// rebuilt samples are written over the row.
template <class V>
void synthesizeRow(float* row, int n, float* lowBuffer, float* highBuffer, const SynthesisTaps<V>& taps) {
    const int lowSize = (n + 1) >> 1;
    const int highSize = n >> 1;
    const bool odd = (n & 1) != 0;
    float* a = lowBuffer + BAND_START;
    float* d = highBuffer + BAND_START;
    std::memcpy(a, row, sizeof(float) * static_cast<std::size_t>(lowSize));
    std::memcpy(d, row + lowSize, sizeof(float) * static_cast<std::size_t>(highSize));
    // The kinds of mirror that a whole-sample mirror of the line becomes in each band.
    a[-1] = a[1];
    for (int k = lowSize; k <= lowSize + V::COUNT; ++k) {
        a[k] = a[mirrorPosition(k, lowSize, false, !odd)];
    }
    d[-1] = d[0];
    d[-2] = d[1];
    for (int k = highSize; k <= lowSize + V::COUNT; ++k) {
        d[k] = d[mirrorPosition(k, highSize, true, odd)];
    }

    for (int m = 0; m < lowSize; m += V::COUNT) {
        const auto y = [&](int k) {
            return (k & 1) != 0 ? V::load(d + m + ((k - 1) >> 1)) : V::load(a + m + (k >> 1));
        };
        storeFirstInterleaved<V>(row + 2 * m, synthesizeEven(taps, y), synthesizeOdd(taps, y), n - 2 * m);
    }
}

template <class V>
void analyzeRowsWith(float* plane, int stride, int width, int height, const TransformBuffers& buffers,
                     const FilterBank& bank) {
    const AnalysisTaps<V> taps(bank);
    for (int y = 0; y < height; ++y) {
        analyzeRow<V>(plane + static_cast<std::ptrdiff_t>(y) * stride, width, buffers.tempIn, buffers.tempOut, taps);
    }
}

template <class V>
void synthesizeRowsWith(float* plane, int stride, int width, int height, const TransformBuffers& buffers,
                        const FilterBank& bank) {
    const SynthesisTaps<V> taps(bank);
    for (int y = 0; y < height; ++y) {
        synthesizeRow<V>(plane + static_cast<std::ptrdiff_t>(y) * stride, width, buffers.tempIn, buffers.tempOut,
                         taps);
    }
}

// ---- Columns ----

// Rows of a strip: column points to its first sample in row 0.
template <class V>
struct Strip {
    float* column;
    std::ptrdiff_t stride;

    float* row(int r) const { return column + r * stride; }
    typename V::Reg load(int r) const { return V::load(row(r)); }
    void store(int r, typename V::Reg v) const { V::store(row(r), v); }
};

// Row j of the strip takes the value of row sourceOf(j), along each cycle.
template <class V, class Source>
void permuteRows(const Strip<V>& strip, const float* leaders, int cycles, const Source& sourceOf) {
    for (int c = 0; c < cycles; ++c) {
        const int leader = cycleLeader(leaders, c);
        const typename V::Reg saved = strip.load(leader);
        int j = leader;
        for (int k = sourceOf(j); k != leader; k = sourceOf(j)) {
            strip.store(j, strip.load(k));
            j = k;
        }
        strip.store(j, saved);
    }
}

// One level of analysis of every column of a strip of n rows.
template <class V>
void analyzeStrip(const Strip<V>& strip, int n, const AnalysisTaps<V>& taps, const float* leaders, int cycles) {
    const int lowSize = (n + 1) >> 1;
    const int highSize = n >> 1;
    // Coefficient pair s goes to rows 2s and 2s + 1, which pairs s + 1 and s + 2
    // still read: it is written once pair s + 2 is computed.
    typename V::Reg low1 = V::zero();
    typename V::Reg high1 = V::zero();
    typename V::Reg low2 = V::zero();
    typename V::Reg high2 = V::zero();
    const auto writePair = [&](int s, typename V::Reg low, typename V::Reg high) {
        strip.store(2 * s, low);
        if (s < highSize) {
            strip.store(2 * s + 1, high);
        }
    };
    for (int s = 0; s < lowSize; ++s) {
        const int centre = 2 * s;
        typename V::Reg low;
        typename V::Reg high;
        if (centre >= 4 && centre + 4 < n) {
            const float* c = strip.row(centre);
            const auto x = [&](int k) { return V::load(c + k * strip.stride); };
            low = analyzeLow(taps, x);
            high = analyzeHigh(taps, [&](int k) { return x(k + 1); });
        } else {
            const auto x = [&](int k) { return strip.load(mirrorPosition(centre + k, n, false, false)); };
            low = analyzeLow(taps, x);
            high = s < highSize ? analyzeHigh(taps, [&](int k) { return x(k + 1); }) : V::zero();
        }
        if (s >= 2) {
            writePair(s - 2, low2, high2);
        }
        low2 = low1;
        high2 = high1;
        low1 = low;
        high1 = high;
    }
    writePair(lowSize - 2, low2, high2);
    writePair(lowSize - 1, low1, high1);
    permuteRows(strip, leaders, cycles, [&](int j) { return interleavedPosition(j, lowSize); });
}

// One level of synthesis of every column of a strip of n rows.
template <class V>
void synthesizeStrip(const Strip<V>& strip, int n, const SynthesisTaps<V>& taps, const float* leaders, int cycles) {
    const int lowSize = (n + 1) >> 1;
    const int highSize = n >> 1;
    const bool oddLength = (n & 1) != 0;
    permuteRows(strip, leaders, cycles, [&](int r) { return pyramidPosition(r, lowSize); });

    // The row of interleaved position r, after the band mirrors of synthesizeLine.
    const auto interleavedRow = [&](int r) {
        return (r & 1) != 0 ? 2 * mirrorPosition((r - 1) >> 1, highSize, true, oddLength) + 1
                            : 2 * mirrorPosition(r >> 1, lowSize, false, !oddLength);
    };
    // Outputs 2m and 2m + 1 read rows up to 2m + 5; pair m + 2 reads from row
    // 2m + 1 on, so pair m is written once pair m + 2 is computed.
    typename V::Reg even1 = V::zero();
    typename V::Reg odd1 = V::zero();
    typename V::Reg even2 = V::zero();
    typename V::Reg odd2 = V::zero();
    const auto writePair = [&](int m, typename V::Reg evenOut, typename V::Reg oddOut) {
        strip.store(2 * m, evenOut);
        if (m < highSize) {
            strip.store(2 * m + 1, oddOut);
        }
    };
    for (int m = 0; m < lowSize; ++m) {
        const int centre = 2 * m;
        typename V::Reg evenOut;
        typename V::Reg oddOut;
        if (m >= 2 && m + 2 < highSize) {
            const float* c = strip.row(centre);
            const auto y = [&](int k) { return V::load(c + k * strip.stride); };
            evenOut = synthesizeEven(taps, y);
            oddOut = synthesizeOdd(taps, y);
        } else {
            const auto y = [&](int k) { return strip.load(interleavedRow(centre + k)); };
            evenOut = synthesizeEven(taps, y);
            oddOut = m < highSize ? synthesizeOdd(taps, y) : V::zero();
        }
        if (m >= 2) {
            writePair(m - 2, even2, odd2);
        }
        even2 = even1;
        odd2 = odd1;
        even1 = evenOut;
        odd1 = oddOut;
    }
    writePair(lowSize - 2, even2, odd2);
    writePair(lowSize - 1, even1, odd1);
}

// Strips of V::COUNT columns from column x on while they fit; returns the first
// column left over.
template <class V>
int analyzeStrips(float* plane, int stride, int x, int width, int height, const FilterBank& bank,
                  const float* leaders, int cycles) {
    const AnalysisTaps<V> taps(bank);
    for (; x + V::COUNT <= width; x += V::COUNT) {
        analyzeStrip(Strip<V>{plane + x, stride}, height, taps, leaders, cycles);
    }
    return x;
}

template <class V>
int synthesizeStrips(float* plane, int stride, int x, int width, int height, const FilterBank& bank,
                     const float* leaders, int cycles) {
    const SynthesisTaps<V> taps(bank);
    for (; x + V::COUNT <= width; x += V::COUNT) {
        synthesizeStrip(Strip<V>{plane + x, stride}, height, taps, leaders, cycles);
    }
    return x;
}

// The column passes over strips of each lane type in turn, widest first; the last
// type should be one lane wide so that every column is covered. The cycle list
// lives in tempIn.
template <class... Lanes>
void analyzeColumnsWith(float* plane, int stride, int width, int height, const TransformBuffers& buffers,
                        const FilterBank& bank) {
    const int cycles = listInterleaveCycles(height, buffers.tempIn);
    int x = 0;
    ((x = analyzeStrips<Lanes>(plane, stride, x, width, height, bank, buffers.tempIn, cycles)), ...);
}

template <class... Lanes>
void synthesizeColumnsWith(float* plane, int stride, int width, int height, const TransformBuffers& buffers,
                           const FilterBank& bank) {
    const int cycles = listInterleaveCycles(height, buffers.tempIn);
    int x = 0;
    ((x = synthesizeStrips<Lanes>(plane, stride, x, width, height, bank, buffers.tempIn, cycles)), ...);
}

}  // namespace
}  // namespace hushlet
