// The plane passes over SIMD lanes. The row passes work along each row, a vector
// of coefficients (or a group of them, SYNTHESIS_GROUP) at a time, from the row
// split into its even and odd samples (or its two bands) in the line buffers, and move each row between natural and band
// order as they go (band_interleave.h). The column passes work straight on the
// plane, on tiles of adjacent columns, one column per lane, in band order: each
// output row is written two steps after it is computed, once its row has been
// read for the last time, so tiles need no scratch beyond two held row pairs.
//
// Every lane computes exactly what the portable line steps compute: the same
// products, added in the same order, from the same zero in the synthesis (or,
// where only a zero's sign could differ and nothing can see it, from the first
// product: startSum). So the results are the same bit for bit at every level and
// on every machine.
//
// Only the instruction-set files include this header, each with its own lane
// types; everything here has internal linkage, so that no code compiled for one
// instruction set is linked into another, and it calls no inline function or
// template from elsewhere for the same reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>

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

// Stores the first count (at least 1) of even[0], odd[0], even[1], odd[1], ...
template <class V>
void storeFirstInterleaved(float* p, typename V::Reg even, typename V::Reg odd, int count) {
    typename V::Reg first;
    typename V::Reg second;
    V::zip(even, odd, first, second);
    if (count >= 2 * V::COUNT) {
        V::store(p, first);
        V::store(p + V::COUNT, second);
        return;
    }
    float lanes[2 * V::COUNT];
    V::store(lanes, first);
    V::store(lanes + V::COUNT, second);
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

// The vectors a pass computes at once, so that their chains of dependent
// additions, whose order is fixed, advance together and each addition's latency
// is spent on the others. A synthesised sample is a chain of seven or nine
// additions and gains from it; an analysed one, of four or five, measured no
// faster in groups, which hold more registers. Sixteen lanes need only two
// vectors for as many chains as four give at eight, and measured faster so
// (whole frames up to 8 % less; the 4K and float shifted averages most).
template <class V>
constexpr int SYNTHESIS_GROUP = V::COUNT >= 16 ? 2 : 4;
constexpr int ANALYSIS_GROUP = 1;

// The low and high coefficients of N vectors at once: x(j, k) for vector j is the
// sample k positions from the centre of its low coefficient, k = -4 .. 4, and
// y(j, k) that from the centre of its high one, k = -3 .. 3. The two samples that
// share a tap are added first, then the products from the centre outwards, as
// analyzeLine does.
template <class V, int N, class LowSamples, class HighSamples>
[[gnu::always_inline]] inline void analyzeGroup(const AnalysisTaps<V>& taps, const LowSamples& x,
                                                const HighSamples& y, typename V::Reg (&low)[N],
                                                typename V::Reg (&high)[N]) {
    using Reg = typename V::Reg;
    const auto centre = [](Reg(&sum)[N], Reg tap, const auto& z) __attribute__((always_inline)) {
        for (int j = 0; j < N; ++j) {
            sum[j] = V::mul(tap, z(j, 0));
        }
    };
    const auto pair = [](Reg(&sum)[N], Reg tap, const auto& z, int k) __attribute__((always_inline)) {
        for (int j = 0; j < N; ++j) {
            sum[j] = V::add(sum[j], V::mul(tap, V::add(z(j, -k), z(j, k))));
        }
    };
    centre(low, taps.low[4], x);
    centre(high, taps.high[3], y);
    pair(low, taps.low[3], x, 1);
    pair(high, taps.high[2], y, 1);
    pair(low, taps.low[2], x, 2);
    pair(high, taps.high[1], y, 2);
    pair(low, taps.low[1], x, 3);
    pair(high, taps.high[0], y, 3);
    pair(low, taps.low[0], x, 4);
}

// y(k) is the coefficient at interleaved position 2m + k, k = -3 .. 5: for even k
// the low coefficient a[m + k / 2], for odd k the high coefficient
// d[m + (k - 1) / 2]. Output 2m (even) and 2m + 1 (odd) start from zero and add
// their low contributions in increasing band position, then their high ones, the
// order in which synthesizeLine accumulates them.
//
// A sum from zero is never -0, and differs from the same sum started from its
// first product only where that one is -0; so the start from zero may be left to
// the consumer (FROM_ZERO false) when the result only goes into sums of products
// that start from zero themselves, or is rounded to an integer: a zero's sign
// changes neither.
template <class V, bool FROM_ZERO>
[[gnu::always_inline]] inline typename V::Reg startSum(typename V::Reg first) {
    if constexpr (FROM_ZERO) {
        return V::add(V::zero(), first);
    }
    return first;
}

// The even and odd outputs of N vector pairs at once, y(j, k) the coefficient k
// of pair j; the 2N chains of additions advance step by step together
// (SYNTHESIS_GROUP).
template <class V, int N, bool FROM_ZERO = true, class Coefficients>
[[gnu::always_inline]] inline void synthesizePairs(const SynthesisTaps<V>& taps, const Coefficients& y,
                                                   typename V::Reg (&even)[N], typename V::Reg (&odd)[N]) {
    using Reg = typename V::Reg;
    const auto first = [&](Reg(&sum)[N], Reg tap, int k) __attribute__((always_inline)) {
        for (int j = 0; j < N; ++j) {
            sum[j] = startSum<V, FROM_ZERO>(V::mul(tap, y(j, k)));
        }
    };
    const auto next = [&](Reg(&sum)[N], Reg tap, int k) __attribute__((always_inline)) {
        for (int j = 0; j < N; ++j) {
            sum[j] = V::add(sum[j], V::mul(tap, y(j, k)));
        }
    };
    first(even, taps.low[1], -2);
    first(odd, taps.low[0], -2);
    next(even, taps.low[3], 0);
    next(odd, taps.low[2], 0);
    next(even, taps.low[1], 2);
    next(odd, taps.low[2], 2);
    next(odd, taps.low[0], 4);
    next(even, taps.high[1], -3);
    next(odd, taps.high[0], -3);
    next(even, taps.high[3], -1);
    next(odd, taps.high[2], -1);
    next(even, taps.high[3], 1);
    next(odd, taps.high[4], 1);
    next(even, taps.high[1], 3);
    next(odd, taps.high[2], 3);
    next(odd, taps.high[0], 5);
}

// ---- Rows ----

// Leaves a value as it is: the finishing rule of passes that finish nothing.
struct KeepLanes {
    template <class V>
    struct Rule {
        [[gnu::always_inline]] typename V::Reg operator()(typename V::Reg v) const { return v; }
    };
    template <class V>
    Rule<V> forLanes() const {
        return {};
    }
};


// A row split for its transform, in one line buffer: the even samples (or the low
// band) from BAND_START, the odd samples (or the high band) after them, each with
// the mirrored elements the filters read on both sides. The last vector of a row
// overlaps the one before instead of reaching past the end, so a row needs
// n + 14 elements, and lowSize and highSize must be at least V::COUNT.
struct SplitRow {
    float* first;
    float* second;

    SplitRow(float* buffer, int n) : first(buffer + BAND_START), second(buffer + BAND_START + ((n + 1) >> 1) + 4) {}
};

// The start of each vector of count outputs (count >= COUNT), SIZE at a time:
// step(starts) is given an array of the starts of SIZE vectors, or of one for
// those left over, the last one moved back so that it ends at count.
template <class V, int SIZE, class Step>
[[gnu::always_inline]] inline void forEachVectorGroup(int count, const Step& step) {
    int i = 0;
    for (; i + SIZE * V::COUNT <= count; i += SIZE * V::COUNT) {
        int starts[SIZE];
        for (int j = 0; j < SIZE; ++j) {
            starts[j] = i + j * V::COUNT;
        }
        step(starts);
    }
    for (; i + V::COUNT <= count; i += V::COUNT) {
        const int starts[1] = {i};
        step(starts);
    }
    if (i < count) {
        const int starts[1] = {count - V::COUNT};
        step(starts);
    }
}

// Row of n samples (floats or integers) into its even and odd samples as
// floats, with their whole-sample mirrors: splitVector(p, even, odd) splits the
// 2 * V::COUNT samples from p.
template <class V, class Sample, class SplitVector>
void splitRowWith(const Sample* row, int n, const SplitRow& split, const SplitVector& splitVector) {
    const int lowSize = (n + 1) >> 1;
    float* even = split.first;
    float* odd = split.second;
    int j = 0;
    for (; 2 * (j + V::COUNT) <= n; j += V::COUNT) {
        typename V::Reg e;
        typename V::Reg o;
        splitVector(row + 2 * j, e, o);
        V::store(even + j, e);
        V::store(odd + j, o);
    }
    const auto at = [&](int p) { return static_cast<float>(row[mirrorPosition(p, n, false, false)]); };
    for (int k = j; k <= lowSize + 1; ++k) {
        even[k] = at(2 * k);
    }
    for (int k = j; k <= lowSize; ++k) {
        odd[k] = at(2 * k + 1);
    }
    even[-1] = at(2);
    even[-2] = at(4);
    odd[-1] = at(1);
    odd[-2] = at(3);
}

template <class V>
void splitRow(const float* row, int n, const SplitRow& split) {
    splitRowWith<V>(row, n, split,
                    [](const float* p, typename V::Reg& even, typename V::Reg& odd)
                        __attribute__((always_inline)) { V::deinterleave(p, even, odd); });
}

// The low band, then the high band, of a split row, into out. Low and high
// coefficient i read mostly the same samples, so they are computed together; an
// odd row's last low coefficient takes one more vector pair, whose high half is
// not stored.
template <class V>
void analyzeSplitRow(float* out, int n, const SplitRow& split, const AnalysisTaps<V>& taps) {
    const int lowSize = (n + 1) >> 1;
    const int highSize = n >> 1;
    const float* even = split.first;
    const float* odd = split.second;
    const auto coefficients = [&]<int N>(const int (&i)[N], typename V::Reg (&low)[N], typename V::Reg (&high)[N])
                                  __attribute__((always_inline)) {
        analyzeGroup<V, N>(
            taps,
            [&](int j, int k) {
                return (k & 1) != 0 ? V::load(odd + i[j] + ((k - 1) >> 1)) : V::load(even + i[j] + (k >> 1));
            },
            [&](int j, int k) {
                return (k & 1) != 0 ? V::load(even + i[j] + ((k + 1) >> 1)) : V::load(odd + i[j] + (k >> 1));
            },
            low, high);
    };
    forEachVectorGroup<V, ANALYSIS_GROUP>(highSize, [&]<int N>(const int (&i)[N]) __attribute__((always_inline)) {
        typename V::Reg low[N];
        typename V::Reg high[N];
        coefficients(i, low, high);
        for (int j = 0; j < N; ++j) {
            V::store(out + i[j], low[j]);
            V::store(out + lowSize + i[j], high[j]);
        }
    });
    if (lowSize > highSize) {
        const int last[1] = {lowSize - V::COUNT};
        typename V::Reg low[1];
        typename V::Reg high[1];
        coefficients(last, low, high);
        V::store(out + last[0], low[0]);
    }
}

// The band mirrors of synthesizeLine around the two bands of a split row of n
// coefficients: the kinds of mirror that a whole-sample mirror of the line
// becomes in each band.
inline void mirrorBands(int n, const SplitRow& split) {
    const int lowSize = (n + 1) >> 1;
    const int highSize = n >> 1;
    const bool odd = (n & 1) != 0;
    float* a = split.first;
    float* d = split.second;
    a[-1] = a[1];
    for (int k = lowSize; k <= lowSize + 1; ++k) {
        a[k] = a[mirrorPosition(k, lowSize, false, !odd)];
    }
    d[-1] = d[0];
    d[-2] = d[1];
    for (int k = highSize; k <= lowSize + 1; ++k) {
        d[k] = d[mirrorPosition(k, highSize, true, odd)];
    }
}

// Row of n coefficients into its two bands, with their mirrors.
template <class V>
void splitBands(const float* row, int n, const SplitRow& split) {
    const int lowSize = (n + 1) >> 1;
    std::memcpy(split.first, row, sizeof(float) * static_cast<std::size_t>(lowSize));
    std::memcpy(split.second, row + lowSize, sizeof(float) * static_cast<std::size_t>(n >> 1));
    mirrorBands(n, split);
}

// The n samples rebuilt from split bands, a vector pair at a time:
// emit(x, even, odd) gets samples x, x + 2, ... in even and x + 1, x + 3, ... in
// odd. The last pair may hold one sample past n, from mirrored coefficients, and
// overlap the one before; only the first n - x of a pair are to be kept.
template <class V, bool FROM_ZERO = true, class Emit>
void synthesizeSplitBandsEmitting(int n, const SplitRow& split, const SynthesisTaps<V>& taps, const Emit& given) {
    // A copy of its own, which byte stores cannot alias, so that its fields stay in registers.
    const Emit emit = given;
    const int lowSize = (n + 1) >> 1;
    const float* a = split.first;
    const float* d = split.second;
    forEachVectorGroup<V, SYNTHESIS_GROUP<V>>(lowSize, [&]<int N>(const int (&m)[N]) __attribute__((always_inline)) {
        typename V::Reg even[N];
        typename V::Reg odd[N];
        synthesizePairs<V, N, FROM_ZERO>(
            taps,
            [&](int j, int k) {
                return (k & 1) != 0 ? V::load(d + m[j] + ((k - 1) >> 1)) : V::load(a + m[j] + (k >> 1));
            },
            even, odd);
#pragma GCC unroll 8
        for (int j = 0; j < N; ++j) {
            emit(2 * m[j], even[j], odd[j]);
        }
    });
}

// The n samples rebuilt from split bands, into out.
template <class V, class Finish = typename KeepLanes::Rule<V>>
void synthesizeSplitBands(float* out, int n, const SplitRow& split, const SynthesisTaps<V>& taps,
                          const Finish& finish = {}) {
    synthesizeSplitBandsEmitting<V>(n, split, taps,
                                    [&](int x, typename V::Reg even, typename V::Reg odd)
                                        __attribute__((always_inline)) {
                                            storeFirstInterleaved<V>(out + x, finish(even), finish(odd), n - x);
                                        });
}

// Transforms every row of a region and moves row y to destination(y), cycle by
// cycle, with two line buffers: prepare(row, buffer) takes a row in, emit(out,
// buffer) writes its result, and each row is taken in before the result of the
// row before it in its cycle is written over it.
template <class Destination, class Prepare, class Emit>
void transformRowsMoving(float* plane, int stride, int height, float* bufferA, float* bufferB,
                         const Destination& destination, const Prepare& prepare, const Emit& emit) {
    const auto rowAt = [&](int y) { return plane + static_cast<std::ptrdiff_t>(y) * stride; };
    for (int start = 0; start < height; ++start) {
        if (destination(start) == start) {
            prepare(rowAt(start), bufferA);
            emit(rowAt(start), bufferA);
            continue;
        }
        if (!leadsInterleaveCycle(start, height)) {
            continue;
        }
        float* current = bufferA;
        float* other = bufferB;
        prepare(rowAt(start), current);
        for (int y = start;;) {
            const int next = destination(y);
            if (next == start) {
                emit(rowAt(next), current);
                break;
            }
            prepare(rowAt(next), other);
            emit(rowAt(next), current);
            float* const swapped = current;
            current = other;
            other = swapped;
            y = next;
        }
    }
}

// One row in place, with the widest lanes whose vector fits in each band.
template <class V, class... Narrower>
void analyzeRowWith(const float* in, float* out, int n, const TransformBuffers& buffers, const FilterBank& bank) {
    if constexpr (sizeof...(Narrower) > 0) {
        if (n < 2 * V::COUNT) {
            analyzeRowWith<Narrower...>(in, out, n, buffers, bank);
            return;
        }
    }
    const SplitRow split(buffers.tempIn, n);
    splitRow<V>(in, n, split);
    analyzeSplitRow<V>(out, n, split, AnalysisTaps<V>(bank));
}

template <class V, class... Narrower>
void synthesizeRowWith(const float* in, float* out, int n, const TransformBuffers& buffers,
                       const FilterBank& bank) {
    if constexpr (sizeof...(Narrower) > 0) {
        if (n < 2 * V::COUNT) {
            synthesizeRowWith<Narrower...>(in, out, n, buffers, bank);
            return;
        }
    }
    const SplitRow split(buffers.tempIn, n);
    splitBands<V>(in, n, split);
    synthesizeSplitBands<V>(out, n, split, SynthesisTaps<V>(bank));
}

// Analyses every row, leaving them in band order for the column pass, with the
// widest lanes whose vector fits in each band.
template <class V, class... Narrower>
void analyzeRowsWith(float* plane, int stride, int width, int height, const TransformBuffers& buffers,
                     const FilterBank& bank) {
    if constexpr (sizeof...(Narrower) > 0) {
        if (width < 2 * V::COUNT) {
            analyzeRowsWith<Narrower...>(plane, stride, width, height, buffers, bank);
            return;
        }
    }
    const AnalysisTaps<V> taps(bank);
    const int lowRows = (height + 1) >> 1;
    transformRowsMoving(
        plane, stride, height, buffers.tempIn, buffers.tempOut,
        [&](int y) { return pyramidPosition(y, lowRows); },
        [&](const float* row, float* buffer) { splitRow<V>(row, width, SplitRow(buffer, width)); },
        [&](float* out, float* buffer) { analyzeSplitRow<V>(out, width, SplitRow(buffer, width), taps); });
}

// Synthesises every row of a region left in band order by the column pass and
// puts them back in natural order.
template <class V, class... Narrower>
void synthesizeRowsWith(float* plane, int stride, int width, int height, const TransformBuffers& buffers,
                        const FilterBank& bank) {
    if constexpr (sizeof...(Narrower) > 0) {
        if (width < 2 * V::COUNT) {
            synthesizeRowsWith<Narrower...>(plane, stride, width, height, buffers, bank);
            return;
        }
    }
    const SynthesisTaps<V> taps(bank);
    const int lowRows = (height + 1) >> 1;
    transformRowsMoving(
        plane, stride, height, buffers.tempIn, buffers.tempOut,
        [&](int y) { return interleavedPosition(y, lowRows); },
        [&](const float* row, float* buffer) { splitBands<V>(row, width, SplitRow(buffer, width)); },
        [&](float* out, float* buffer) { synthesizeSplitBands<V>(out, width, SplitRow(buffer, width), taps); });
}

// ---- Columns ----

// A tile of adjacent columns, a few vectors wide, is swept from top to bottom;
// each step reads whole row segments of the tile, so that the rows of a tall
// plane are visited once per tile and not once per vector.
constexpr int TILE_COLUMNS = 128;

template <class V>
struct Tile {
    float* column;  // the tile's first sample in row 0
    std::ptrdiff_t stride;
    int vectors;  // at most TILE_COLUMNS / V::COUNT

    float* row(int r) const { return column + r * stride; }
    std::size_t bytes() const { return sizeof(float) * static_cast<std::size_t>(vectors * V::COUNT); }
};

// The rows a sweep step reads first are fetched this many steps ahead: a step
// down a tile jumps two rows, which the hardware does not foresee.
constexpr int PREFETCH_STEPS = 4;

template <class V>
void prefetchSegment(const Tile<V>& tile, int row) {
    const char* bytes = reinterpret_cast<const char*>(tile.row(row));
    for (std::size_t offset = 0; offset < tile.bytes(); offset += 64) {
        __builtin_prefetch(bytes + offset);
    }
}

// Output pairs held back two steps, until their rows have been read for the last
// time; pair s sits in slot s & 1, its top-half row and its bottom-half row.
struct HeldPairs {
    float rows[2][2][TILE_COLUMNS];

    float* top(int pair, int offset) { return rows[pair & 1][0] + offset; }
    float* bottom(int pair, int offset) { return rows[pair & 1][1] + offset; }
};

// The pair computed at step s of a tile sweep goes to rows s (top half) and
// lowSize + s (bottom half, when there is a bottom output). compute(s, offsets,
// top, bottom) computes N vectors of it (Compute::GROUP or one) from the rows
// the step reads, and
// finishTop and finishBottom may change it before it is written (the fused
// shrinkage); the rows step s overwrites were last read by step s, so writing
// lags two steps.
template <class V, class Compute, class FinishTop, class FinishBottom>
void sweepTile(const Tile<V>& tile, int lowSize, int bottomSize, Compute compute, const FinishTop& finishTop,
               const FinishBottom& finishBottom) {
    HeldPairs held;
    for (int s = 0; s < lowSize; ++s) {
        compute.prepare(s);
        const auto vectors = [&]<int N>(int first) __attribute__((always_inline)) {
            int offsets[N];
            for (int j = 0; j < N; ++j) {
                offsets[j] = first + j * V::COUNT;
            }
            typename V::Reg top[N];
            typename V::Reg bottom[N];
            compute(s, offsets, top, bottom);
            for (int j = 0; j < N; ++j) {
                const int offset = offsets[j];
                if (s >= 2) {
                    V::store(tile.row(s - 2) + offset, V::load(held.top(s, offset)));
                    V::store(tile.row(lowSize + s - 2) + offset, V::load(held.bottom(s, offset)));
                }
                V::store(held.top(s, offset), finishTop(top[j]));
                V::store(held.bottom(s, offset), finishBottom(bottom[j]));
            }
        };
        const int end = tile.vectors * V::COUNT;
        int offset = 0;
        for (; offset + Compute::GROUP * V::COUNT <= end; offset += Compute::GROUP * V::COUNT) {
            vectors.template operator()<Compute::GROUP>(offset);
        }
        for (; offset < end; offset += V::COUNT) {
            vectors.template operator()<1>(offset);
        }
    }
    for (int s = lowSize - 2; s < lowSize; ++s) {
        std::memcpy(tile.row(s), held.top(s, 0), tile.bytes());
        if (s < bottomSize) {
            std::memcpy(tile.row(lowSize + s), held.bottom(s, 0), tile.bytes());
        }
    }
}

// One level of analysis of a tile of n rows in band order (natural row r at row
// pyramidPosition(r)): step s computes low coefficient s and high coefficient s.
template <class V>
struct TileAnalysis {
    static constexpr int GROUP = ANALYSIS_GROUP;
    const Tile<V>& tile;
    int n;
    const AnalysisTaps<V>& taps;
    const float* rows[9];  // natural rows 2s - 4 .. 2s + 4, mirrored at the ends

    void prepare(int s) {
        const int lowSize = (n + 1) >> 1;
        for (int k = -4; k <= 4; ++k) {
            rows[k + 4] = tile.row(pyramidPosition(mirrorPosition(2 * s + k, n, false, false), lowSize));
        }
        const int ahead = 2 * (s + PREFETCH_STEPS) + 3;
        if (ahead + 1 < n) {
            prefetchSegment(tile, pyramidPosition(ahead, lowSize));
            prefetchSegment(tile, pyramidPosition(ahead + 1, lowSize));
        }
    }
    // The coefficients of N vectors, from columns offsets[j] on.
    template <int N>
    [[gnu::always_inline]] void operator()(int s, const int (&offsets)[N], typename V::Reg (&low)[N],
                                           typename V::Reg (&high)[N]) const {
        analyzeGroup<V, N>(
            taps, [&](int j, int k) { return V::load(rows[k + 4] + offsets[j]); },
            [&](int j, int k) { return V::load(rows[k + 5] + offsets[j]); }, low, high);
        if (s >= (n >> 1)) {
            for (int j = 0; j < N; ++j) {
                high[j] = V::zero();
            }
        }
    }
};

// One level of synthesis of a tile of n rows of coefficients (low band on top),
// leaving the samples in band order: step m computes samples 2m and 2m + 1,
// their sums started from zero unless FROM_ZERO is false (startSum).
template <class V, bool FROM_ZERO = true>
struct TileSynthesis {
    static constexpr int GROUP = SYNTHESIS_GROUP<V>;
    const Tile<V>& tile;
    int n;
    const SynthesisTaps<V>& taps;
    const float* rows[9];  // interleaved positions 2m - 3 .. 2m + 5, after the band mirrors

    void prepare(int m) {
        const int lowSize = (n + 1) >> 1;
        const int highSize = n >> 1;
        const bool oddLength = (n & 1) != 0;
        for (int k = -3; k <= 5; ++k) {
            const int r = 2 * m + k;
            rows[k + 3] = (r & 1) != 0 ? tile.row(lowSize + mirrorPosition((r - 1) >> 1, highSize, true, oddLength))
                                       : tile.row(mirrorPosition(r >> 1, lowSize, false, !oddLength));
        }
        const int ahead = m + 2 + PREFETCH_STEPS;
        if (ahead < highSize) {
            prefetchSegment(tile, ahead);
            prefetchSegment(tile, lowSize + ahead);
        }
    }
    // The pairs of N vectors, from columns offsets[j] on.
    template <int N>
    [[gnu::always_inline]] void operator()(int m, const int (&offsets)[N], typename V::Reg (&even)[N],
                                           typename V::Reg (&odd)[N]) const {
        synthesizePairs<V, N, FROM_ZERO>(
            taps, [&](int j, int k) { return V::load(rows[k + 3] + offsets[j]); }, even, odd);
        if (m >= (n >> 1)) {
            for (int j = 0; j < N; ++j) {
                odd[j] = V::zero();
            }
        }
    }

};

// Steps ahead that the last level fetches the rows it reads (synthesizeLevelRows),
// a cache line at a time, and samples ahead that it fetches its target's
// (RowSamplesInto).
constexpr int ROW_PREFETCH_STEPS = 2;
constexpr int CACHE_LINE_FLOATS = 16;
constexpr int TARGET_PREFETCH_FLOATS = 256;

// The last inverse level of a plane whose rows then leave it: the column
// synthesis computes each pair of natural rows across the whole width straight
// into the two bands of a split row in tempOut and temp2, and emitRow(y, bands)
// gets each natural row y so, mirrored, to synthesise along itself; so the plane
// is only read, from top to bottom. The column sums go only into the row sums,
// which start from zero or are rounded to integers, so they need not (startSum).
// Runs steps firstStep .. endStep - 1 (step m gives rows 2m and 2m + 1); each
// step reads only the plane, so steps may be run in separate calls.
template <class V, class EmitRow>
void synthesizeLevelRows(float* plane, int stride, int width, int height, int firstStep, int endStep,
                         const TransformBuffers& buffers, const SynthesisTaps<V>& taps, const EmitRow& emitRow) {
    const Tile<V> rows{plane, stride, 0};
    TileSynthesis<V, false> pair{rows, height, taps, {}};
    const int highSize = height >> 1;
    const int lowWidth = (width + 1) >> 1;
    const SplitRow evenRow(buffers.tempOut, width);
    const SplitRow oddRow(buffers.temp2, width);
    const int lowSize = (height + 1) >> 1;
    // Columns first .. first + count - 1 into band from its start; the two rows
    // that step m + ROW_PREFETCH_STEPS reads first are fetched along, since the
    // plane's rows come from memory and, with several planes taking turns, are
    // not foreseen.
    const auto columns = [&](int m, int first, int count, float* evenBand, float* oddBand) {
        const int ahead = m + 2 + ROW_PREFETCH_STEPS;
        const bool fetching = ahead < highSize;
        const float* lowAhead = plane + static_cast<std::ptrdiff_t>(fetching ? ahead : 0) * stride;
        const float* highAhead = plane + static_cast<std::ptrdiff_t>(fetching ? lowSize + ahead : 0) * stride;
        forEachVectorGroup<V, SYNTHESIS_GROUP<V>>(count, [&]<int N>(const int (&x)[N]) __attribute__((always_inline)) {
            int offsets[N];
            for (int j = 0; j < N; ++j) {
                offsets[j] = first + x[j];
            }
            if (fetching) {
                for (int k = 0; k < N * V::COUNT; k += CACHE_LINE_FLOATS) {
                    __builtin_prefetch(lowAhead + offsets[0] + k);
                    __builtin_prefetch(highAhead + offsets[0] + k);
                }
            }
            typename V::Reg even[N];
            typename V::Reg odd[N];
            pair(m, offsets, even, odd);
            for (int j = 0; j < N; ++j) {
                V::store(evenBand + x[j], even[j]);
                V::store(oddBand + x[j], odd[j]);
            }
        });
    };
    for (int m = firstStep; m < endStep; ++m) {
        pair.prepare(m);
        columns(m, 0, lowWidth, evenRow.first, oddRow.first);
        columns(m, lowWidth, width >> 1, evenRow.second, oddRow.second);
        mirrorBands(width, evenRow);
        emitRow(2 * m, evenRow);
        if (m < highSize) {
            mirrorBands(width, oddRow);
            emitRow(2 * m + 1, oddRow);
        }
    }
}

// v into p, past the cache with streaming (p then aligned to a whole register).
template <class V>
[[gnu::always_inline]] inline void storeOrStream(float* p, typename V::Reg v, bool streaming) {
    if (streaming) {
        V::stream(p, v);
    } else {
        V::store(p, v);
    }
}

// pass<STREAMING>() compiled apart with and without streaming, so that the plain
// stores take no test; after the streamed ones, a fence orders them (one fence
// serves the stores of every lane type).
template <class V, class Pass>
[[gnu::always_inline]] inline void streamedOrPlain(bool streaming, const Pass& pass) {
    if (streaming) {
        pass.template operator()<true>();
        V::fenceStreams();
    } else {
        pass.template operator()<false>();
    }
}

// Samples of a row of n, a vector pair at a time as synthesizeSplitBandsEmitting
// gives them, from sample first on into out (sample x at out[x - first]), as
// they are or, ADDING, added to addends (the same places; they may be out's).
// Each pair but the last starts at a multiple of 2 * COUNT; the last may reach
// past n, or start before and overlap the one before, whose samples it leaves,
// so that none is added twice. The samples to add or write this far on are
// fetched along: the running sum's rows come from memory.
template <class V, bool ADDING>
struct RowSamplesInto {
    float* out;
    const float* addends;
    int first;
    int n;
    bool streaming;  // out + x - first aligned for every x that is a multiple of 2 * COUNT

    [[gnu::always_inline]] void operator()(int x, typename V::Reg even, typename V::Reg odd) const {
        constexpr int PAIR = 2 * V::COUNT;
        typename V::Reg low;
        typename V::Reg high;
        V::zip(even, odd, low, high);
        if (x >= first && x % PAIR == 0 && x + PAIR <= n) {
            float* to = out + (x - first);
            if constexpr (ADDING) {
                const float* from = addends + (x - first);
                for (int k = 0; k < PAIR; k += CACHE_LINE_FLOATS) {
                    __builtin_prefetch(from + TARGET_PREFETCH_FLOATS + k);
                }
                low = V::add(V::load(from), low);
                high = V::add(V::load(from + V::COUNT), high);
            } else {
                for (int k = 0; k < PAIR; k += CACHE_LINE_FLOATS) {
                    __builtin_prefetch(to + TARGET_PREFETCH_FLOATS + k, 1);
                }
            }
            storeOrStream<V>(to, low, streaming);
            storeOrStream<V>(to + V::COUNT, high, streaming);
            return;
        }
        float lanes[PAIR];
        V::store(lanes, low);
        V::store(lanes + V::COUNT, high);
        const int unseen = (x + PAIR - 1) / PAIR * PAIR;
        const int end = x + PAIR < n ? x + PAIR : n;
        for (int i = unseen > first ? unseen : first; i < end; ++i) {
            out[i - first] = ADDING ? addends[i - first] + lanes[i - x] : lanes[i - x];
        }
    }
};

// The same, each row synthesised into its target.
template <class V, class... Narrower>
void synthesizeLevelGivingRowsWith(float* plane, int stride, int width, int height, int firstStep, int endStep,
                                   const TransformBuffers& buffers, const FilterBank& bank, const RowTarget& target) {
    if constexpr (sizeof...(Narrower) > 0) {
        if (width < 2 * V::COUNT) {
            synthesizeLevelGivingRowsWith<Narrower...>(plane, stride, width, height, firstStep, endStep, buffers,
                                                       bank, target);
            return;
        }
    }
    const SynthesisTaps<V> taps(bank);
    synthesizeLevelRows<V>(plane, stride, width, height, firstStep, endStep, buffers, taps,
                           [&](int y, const SplitRow& bands) {
                               const int r = y - target.firstRow;
                               if (r < 0) {
                                   return;
                               }
                               float* out = target.rows.row(r);
                               const float* addends = target.addends.first ? target.addends.row(r) : nullptr;
                               const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(out) -
                                                            sizeof(float) * static_cast<std::size_t>(target.firstColumn);
                               const bool streaming = target.streaming && start % sizeof(typename V::Reg) == 0;
                               const auto into = [&]<bool ADDING>() __attribute__((always_inline)) {
                                   synthesizeSplitBandsEmitting<V>(
                                       width, bands, taps,
                                       RowSamplesInto<V, ADDING>{out, addends, target.firstColumn, width, streaming});
                               };
                               if (addends) {
                                   into.template operator()<true>();
                               } else {
                                   into.template operator()<false>();
                               }
                               if (target.sink) {
                                   target.sink(target.context, r, out);
                               }
                           });
    if (target.streaming) {
        V::fenceStreams();
    }
}

// Tiles of whole V vectors from column x on while a vector fits; returns the
// first column left over.
template <class V, class TileStep>
int sweepTiles(float* plane, int stride, int x, int width, const TileStep& step) {
    constexpr int TILE_VECTORS = TILE_COLUMNS / V::COUNT;
    while (width - x >= V::COUNT) {
        const int remaining = (width - x) / V::COUNT;
        const int vectors = remaining < TILE_VECTORS ? remaining : TILE_VECTORS;
        step(Tile<V>{plane + x, stride, vectors});
        x += vectors * V::COUNT;
    }
    return x;
}

// The analysis of columns from .. to - 1 over tiles of each lane type in turn,
// widest first (the last type should be one lane wide so that every column is
// covered), the top and bottom outputs finished by the rules of TopRules and
// BottomRules (a forLanes<V>() of each gives the rule for lanes V).
template <class TopRules, class BottomRules, class... Lanes>
void analyzeColumnRange(float* plane, int stride, int from, int to, int height, const FilterBank& bank,
                        const TopRules& topRules, const BottomRules& bottomRules) {
    int x = from;
    ((x = sweepTiles<Lanes>(plane, stride, x, to,
                            [&, taps = AnalysisTaps<Lanes>(bank), top = topRules.template forLanes<Lanes>(),
                             bottom = bottomRules.template forLanes<Lanes>()](const Tile<Lanes>& tile) {
                                sweepTile(tile, (height + 1) >> 1, height >> 1,
                                          TileAnalysis<Lanes>{tile, height, taps, {}}, top, bottom);
                            })),
     ...);
}

template <class... Lanes>
void analyzeColumnsWith(float* plane, int stride, int width, int height, const TransformBuffers& /*buffers*/,
                        const FilterBank& bank) {
    analyzeColumnRange<KeepLanes, KeepLanes, Lanes...>(plane, stride, 0, width, height, bank, KeepLanes{},
                                                       KeepLanes{});
}

template <class... Lanes>
void synthesizeColumnsWith(float* plane, int stride, int width, int height, const TransformBuffers& /*buffers*/,
                           const FilterBank& bank) {
    int x = 0;
    ((x = sweepTiles<Lanes>(plane, stride, x, width,
                            [&, taps = SynthesisTaps<Lanes>(bank)](const Tile<Lanes>& tile) {
                                sweepTile(tile, (height + 1) >> 1, height >> 1,
                                          TileSynthesis<Lanes>{tile, height, taps, {}},
                                          KeepLanes::Rule<Lanes>{}, KeepLanes::Rule<Lanes>{});
                            })),
     ...);
}


// ---- Columns of rows from elsewhere ----

// The column analysis of one step over a run of columns with lanes V: from
// rows[k + 4], natural rows 2s + k (mirrored), low coefficient s of each column
// into low, finished by top, and high coefficient s into high, finished by the
// rules' own rule, when the region has one.
template <class V, class KeptRules, class Rules>
struct ColumnStepLanes {
    AnalysisTaps<V> taps;
    decltype(std::declval<const KeptRules&>().template forLanes<V>()) kept;
    decltype(std::declval<const Rules&>().template forLanes<V>()) rule;

    ColumnStepLanes(const FilterBank& bank, const KeptRules& keptRules, const Rules& rules)
        : taps(bank), kept(keptRules.template forLanes<V>()), rule(rules.template forLanes<V>()) {}

    // Whole vectors from column x while one fits before to; returns the first
    // column left. The low (high) row's vectors are streamed with STREAMING_LOW
    // (STREAMING_HIGH) where the row's vectors are aligned for it.
    template <bool STREAMING_LOW, bool STREAMING_HIGH, class Top>
    [[gnu::always_inline]] int run(const float* const* rows, float* low, float* high, bool withHigh, int x, int to,
                                   const Top& top) const {
        const auto aligned = [](const float* p) {
            return reinterpret_cast<std::uintptr_t>(p) % sizeof(typename V::Reg) == 0;
        };
        const bool streamLow = STREAMING_LOW && aligned(low + x);
        const bool streamHigh = STREAMING_HIGH && aligned(high + x);
        const auto step = [&]<int N>(int from) __attribute__((always_inline)) {
            typename V::Reg lows[N];
            typename V::Reg highs[N];
            analyzeGroup<V, N>(
                taps, [&](int j, int k) { return V::load(rows[k + 4] + from + j * V::COUNT); },
                [&](int j, int k) { return V::load(rows[k + 5] + from + j * V::COUNT); }, lows, highs);
            for (int j = 0; j < N; ++j) {
                storeOrStream<V>(low + from + j * V::COUNT, top(lows[j]), streamLow);
                if (withHigh) {
                    storeOrStream<V>(high + from + j * V::COUNT, rule(highs[j]), streamHigh);
                }
            }
        };
        for (; to - x >= ANALYSIS_GROUP * V::COUNT; x += ANALYSIS_GROUP * V::COUNT) {
            step.template operator()<ANALYSIS_GROUP>(x);
        }
        for (; to - x >= V::COUNT; x += V::COUNT) {
            step.template operator()<1>(x);
        }
        return x;
    }
};

// The column analysis of a level whose rows come from source, step by step
// across the whole width, so that the nine rows a step reads stay in cache
// however tall the region: the low coefficients of the first keptWidth columns
// are finished by the rule of KeptRules, every other coefficient by that of
// Rules (a forLanes<V>() of each gives the rule for lanes V), over lanes of each
// type in turn, widest first (the last type should be one lane wide). Runs steps
// firstStep .. endStep - 1; each step keeps nothing for the next. With
// streaming, every coefficient but the kept ones goes past the cache where its
// row's vectors are aligned for it (streamedOrPlain).
template <class KeptRules, class Rules, class... Lanes>
void analyzeColumnsOfRowsFinishing(RowSource source, void* context, float* plane, int stride, int width, int height,
                                   int firstStep, int endStep, int keptWidth, bool streaming, const FilterBank& bank,
                                   const KeptRules& keptRules, const Rules& rules) {
    const std::tuple<ColumnStepLanes<Lanes, KeptRules, Rules>...> lanes{
        ColumnStepLanes<Lanes, KeptRules, Rules>(bank, keptRules, rules)...};
    const int lowSize = (height + 1) >> 1;
    const int highSize = height >> 1;
    const auto steps = [&]<bool STREAMING>() {
        const float* rows[9];
        for (int s = firstStep; s < endStep; ++s) {
            for (int k = -4; k <= 4; ++k) {
                rows[k + 4] = source(context, mirrorPosition(2 * s + k, height, false, false));
            }
            float* low = plane + static_cast<std::ptrdiff_t>(s) * stride;
            float* high = plane + static_cast<std::ptrdiff_t>(lowSize + s) * stride;
            const bool withHigh = s < highSize;
            int x = 0;
            std::apply(
                [&](const auto&... each) {
                    ((x = each.template run<false, STREAMING>(rows, low, high, withHigh, x, keptWidth, each.kept)),
                     ...);
                },
                lanes);
            std::apply(
                [&](const auto&... each) {
                    ((x = each.template run<STREAMING, STREAMING>(rows, low, high, withHigh, x, width, each.rule)),
                     ...);
                },
                lanes);
        }
    };
    streamedOrPlain<std::tuple_element_t<0, std::tuple<Lanes...>>>(streaming, steps);
}

}  // namespace
}  // namespace hushlet
