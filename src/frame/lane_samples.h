// The integer load and store and the float clamp over SIMD lanes, a block of
// BLOCK_SAMPLES samples (or as many as a file's vector holds) at a time; the
// last few samples of a row go through zeroed block buffers, so that every
// sample gets the same conversion and nothing past the width is touched. And the last inverse level storing its rows as samples.
//
// Only the instruction-set files include this header, each with its own block
// conversions; everything here has internal linkage, so that no code compiled for
// one instruction set is linked into another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lane_passes.h"
#include "lane_row_sums.h"
#include "mirrored_columns.h"
#include "sample_kernels.h"

namespace hushlet {
namespace {

constexpr int BLOCK_SAMPLES = 8;

// convert(const Sample* in, float* out) converts one block of BLOCK samples.
template <int BLOCK = BLOCK_SAMPLES, class Sample, class Convert>
void loadBlocks(const Sample* source, int stride, int width, int height, float* block, const Convert& convert) {
    for (int y = 0; y < height; ++y) {
        const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(y) * stride;
        int x = 0;
        for (; x + BLOCK <= width; x += BLOCK) {
            convert(source + row + x, block + row + x);
        }
        if (x < width) {
            const auto count = static_cast<std::size_t>(width - x);
            Sample in[BLOCK] = {};
            float out[BLOCK];
            std::memcpy(in, source + row + x, sizeof(Sample) * count);
            convert(in, out);
            std::memcpy(block + row + x, out, sizeof(float) * count);
        }
    }
}

// convert(const float* in, Sample* out) rounds, clamps and narrows one block of BLOCK.
template <int BLOCK = BLOCK_SAMPLES, class Sample, class Convert>
void storeBlocks(const float* block, int stride, int width, int height, Sample* destination, const Convert& convert) {
    for (int y = 0; y < height; ++y) {
        const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(y) * stride;
        int x = 0;
        for (; x + BLOCK <= width; x += BLOCK) {
            convert(block + row + x, destination + row + x);
        }
        if (x < width) {
            const auto count = static_cast<std::size_t>(width - x);
            float in[BLOCK] = {};
            Sample out[BLOCK];
            std::memcpy(in, block + row + x, sizeof(float) * count);
            convert(in, out);
            std::memcpy(destination + row + x, out, sizeof(Sample) * count);
        }
    }
}

// The clamp v = min(max(v, low), high) for whichever lanes a pass runs on.
struct ClampLanes {
    float low;
    float high;

    template <class V>
    struct Rule {
        typename V::Reg low;
        typename V::Reg high;
        [[gnu::always_inline]] typename V::Reg operator()(typename V::Reg v) const {
            return V::min(V::max(v, low), high);
        }
    };
    template <class V>
    Rule<V> forLanes() const {
        return {V::broadcast(low), V::broadcast(high)};
    }
};

// convert(const float* in, float* out) clamps one block of BLOCK.
template <int BLOCK = BLOCK_SAMPLES, class Convert>
void clampBlocks(float* plane, int stride, int width, int height, const Convert& convert) {
    for (int y = 0; y < height; ++y) {
        float* row = plane + static_cast<std::ptrdiff_t>(y) * stride;
        int x = 0;
        for (; x + BLOCK <= width; x += BLOCK) {
            convert(row + x, row + x);
        }
        if (x < width) {
            const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(width - x);
            float lanes[BLOCK] = {};
            std::memcpy(lanes, row + x, bytes);
            convert(lanes, lanes);
            std::memcpy(row + x, lanes, bytes);
        }
    }
}

// The members of own, a table, for the sample type: the same as sample_kernels.h
// has, kept here with internal linkage as everything in this header.
void loadRowBy(const SampleKernels& own, const std::uint8_t* in, int n, float* out) { own.load8(in, 0, n, 1, out); }
void loadRowBy(const SampleKernels& own, const std::uint16_t* in, int n, float* out) { own.load16(in, 0, n, 1, out); }
void loadRowBy(const SampleKernels&, const float* in, int n, float* out) {
    std::memcpy(out, in, sizeof(float) * static_cast<std::size_t>(n));
}
void storeRowBy(const SampleKernels& own, const float* row, int width, int peak, std::uint8_t* out) {
    own.store8(row, 0, width, 1, peak, out);
}
void storeRowBy(const SampleKernels& own, const float* row, int width, int peak, std::uint16_t* out) {
    own.store16(row, 0, width, 1, peak, out);
}

// The row of n samples in behind shift mirrored columns, split for its
// transform as splitRowWith splits the row of n + shift: the samples' own even
// and odd ones are split straight into the halves where they belong (shift
// places on, in the other half where shift is odd), then the mirrored columns in
// front, and everything splitRowWith mirrors at both ends, set one by one.
template <class V, class Sample, class SplitVector>
void splitShiftedRowWith(const Sample* in, int n, int shift, const SplitRow& split, const SplitVector& splitVector) {
    const int length = n + shift;
    const bool oddShift = (shift & 1) != 0;
    SplitRow own = split;
    own.first = (oddShift ? split.second : split.first) + shift / 2;
    own.second = (oddShift ? split.first : split.second) + (shift + 1) / 2;
    splitRowWith<V>(in, n, own, splitVector);
    const auto at = [&](int p) {
        return static_cast<float>(in[mirroredIndex(mirrorPosition(p, length, false, false) - shift, n)]);
    };
    // Samples 2k + parity of the row into half[k], for k from -2 through last.
    const auto mirrorEnds = [&](float* half, int parity, int last) {
        for (int k = -2; 2 * k + parity < shift; ++k) {
            half[k] = at(2 * k + parity);
        }
        for (int k = (length - parity + 1) / 2; k <= last; ++k) {
            half[k] = at(2 * k + parity);
        }
    };
    const int lowSize = (length + 1) >> 1;
    mirrorEnds(split.first, 0, lowSize + 1);
    mirrorEnds(split.second, 1, lowSize);
}

// The first row pass, as own (the calling instruction set's table) loads a row,
// mirrorColumnsInFront mirrors its columns in front and analyzeRowWith analyses
// it: the samples become floats as they are split instead (splitVector, as in
// splitRowWith), so they need no pass of their own. A row too short for a vector
// of V goes through out as floats.
template <class V, class... Narrower, class Sample, class SplitVector>
void analyzeSampleRowWith(const SampleKernels& own, const Sample* in, float* out, int n, int shift,
                          const TransformBuffers& buffers, const FilterBank& bank, const SplitVector& splitVector) {
    const int length = n + shift;
    if (n < 2 * V::COUNT) {
        loadRowBy(own, in, n, out + shift);
        mirrorColumnsInFront(out, n, shift);
        analyzeRowWith<V, Narrower...>(out, out, length, buffers, bank);
        return;
    }
    const SplitRow split(buffers.tempIn, length);
    if (shift == 0) {
        splitRowWith<V>(in, n, split, splitVector);
    } else {
        splitShiftedRowWith<V>(in, n, shift, split, splitVector);
    }
    analyzeSplitRow<V>(out, length, split, AnalysisTaps<V>(bank));
}

// The float pipeline's first row pass: the same, its samples split as they are.
template <class V, class... Narrower>
void analyzeFloatRowWith(const SampleKernels& own, const float* in, float* out, int n, int shift,
                         const TransformBuffers& buffers, const FilterBank& bank) {
    analyzeSampleRowWith<V, Narrower...>(own, in, out, n, shift, buffers, bank,
                                         [](const float* p, typename V::Reg& even, typename V::Reg& odd)
                                             __attribute__((always_inline)) { V::deinterleave(p, even, odd); });
}

// Where a region too narrow for the fused last level puts its rows: stored by
// the calling instruction set's own table.
template <class Sample>
struct RowsStoredBy {
    const SampleKernels& own;
    Sample* destination;
    int stride;
    int width;
    int peak;

    static void store(void* context, int y, const float* row) {
        const auto& to = *static_cast<const RowsStoredBy*>(context);
        storeRowBy(to.own, row, to.width, to.peak, to.destination + static_cast<std::ptrdiff_t>(y) * to.stride);
    }
};

// The integer pipelines' last inverse level: as synthesizeLevelGivingRowsWith,
// but each row rounded, clamped and stored into row y of destination (rows
// destinationStride apart) a vector pair at a time as it is synthesised, by
// storePairs(out, even, odd, count, stream), which stores the first count
// samples of even[0], odd[0], even[1], ..., past the cache with stream (given
// only where count takes the whole pair and out is aligned to it). The row
// sums need not start from zero (startSum): rounding cannot see a zero's sign.
// A region too narrow for a vector of V goes through float rows, stored by own
// (the calling instruction set's table).
template <class V, class... Narrower, class Sample, class StorePairs>
void synthesizeLevelStoringWith(const SampleKernels& own, float* plane, int stride, int width, int height,
                                const TransformBuffers& buffers, const FilterBank& bank, int peak, Sample* destination,
                                int destinationStride, bool streaming, const StorePairs& storePairs) {
    if (width < 2 * V::COUNT) {
        RowsStoredBy<Sample> to{own, destination, destinationStride, width, peak};
        const RowTarget target = givenThrough(buffers.tempIn, RowsStoredBy<Sample>::store, &to);
        synthesizeLevelGivingRowsWith<V, Narrower...>(plane, stride, width, height, 0, (height + 1) >> 1, buffers,
                                                      bank, target);
        return;
    }
    const SynthesisTaps<V> taps(bank);
    const auto rows = [&]<bool STREAMING>() {
        synthesizeLevelRows<V>(
            plane, stride, width, height, 0, (height + 1) >> 1, buffers, taps, [&](int y, const SplitRow& bands) {
                Sample* row = destination + static_cast<std::ptrdiff_t>(y) * destinationStride;
                constexpr int PAIR = 2 * V::COUNT;
                const bool streamingRow =
                    STREAMING && reinterpret_cast<std::uintptr_t>(row) % (PAIR * sizeof(Sample)) == 0;
                synthesizeSplitBandsEmitting<V, false>(
                    width, bands, taps,
                    [row, width, streamingRow, storePairs](int x, typename V::Reg even, typename V::Reg odd)
                        __attribute__((always_inline)) {
                            storePairs(row + x, even, odd, width - x,
                                       streamingRow && x % PAIR == 0 && x + PAIR <= width);
                        });
            });
    };
    streamedOrPlain<V>(streaming, rows);
}

// The float pipeline's last inverse level: as synthesizeLevelGivingRowsWith,
// but each row clamped as by ClampLanes into row y of destination (rows
// destinationStride apart) as it is synthesised.
template <class V, class... Narrower>
void synthesizeLevelClampingWith(float* plane, int stride, int width, int height, const TransformBuffers& buffers,
                                 const FilterBank& bank, float low, float high, float* destination,
                                 int destinationStride) {
    if constexpr (sizeof...(Narrower) > 0) {
        if (width < 2 * V::COUNT) {
            synthesizeLevelClampingWith<Narrower...>(plane, stride, width, height, buffers, bank, low, high,
                                                     destination, destinationStride);
            return;
        }
    }
    const SynthesisTaps<V> taps(bank);
    const ClampLanes::Rule<V> rule = ClampLanes{low, high}.forLanes<V>();
    synthesizeLevelRows<V>(plane, stride, width, height, 0, (height + 1) >> 1, buffers, taps,
                           [&](int y, const SplitRow& bands) {
                               synthesizeSplitBands<V>(destination + static_cast<std::ptrdiff_t>(y) * destinationStride,
                                                       width, bands, taps, rule);
                           });
}

// Stores the first count (at least 1) of the SAMPLES samples that store(out)
// writes, through a block buffer when they are fewer.
template <int SAMPLES, class Sample, class Store>
[[gnu::always_inline]] inline void storeFirstSamples(Sample* out, int count, const Store& store) {
    if (count >= SAMPLES) {
        store(out);
        return;
    }
    Sample lanes[SAMPLES];
    store(lanes);
    std::memcpy(out, lanes, sizeof(Sample) * static_cast<std::size_t>(count));
}

// BLOCK_SAMPLES, or one vector where that is wider.
template <class V>
constexpr int quotientBlock = V::COUNT > BLOCK_SAMPLES ? V::COUNT : BLOCK_SAMPLES;

// The shifted average's last step: the quotient (total + row) / count in V's
// lanes, stored a block of quotientBlock<V> samples at a time by storeBlock(to,
// registers), which stores them from quotientBlock<V> / V::COUNT registers.
template <class V, class Sample, class StoreBlock>
void addRowDivideAndStoreWith(const float* total, const float* row, int width, int count, Sample* out,
                              const StoreBlock& storeBlock) {
    addRowAndDivideWith<V, quotientBlock<V>>(
        total, row, width, count, [&](int x, const typename V::Reg* q, int n) __attribute__((always_inline)) {
            storeFirstSamples<quotientBlock<V>>(out + x, n, [&](Sample* to) { storeBlock(to, q); });
        });
}

// The float pipeline's: the quotient clamped as by ClampLanes.
template <class V>
void addRowDivideAndClampWith(const float* total, const float* row, int width, int count, float low, float high,
                              float* out) {
    const ClampLanes::Rule<V> rule = ClampLanes{low, high}.forLanes<V>();
    addRowDivideAndStoreWith<V>(total, row, width, count, out,
                                [&](float* to, const typename V::Reg* q) __attribute__((always_inline)) {
                                    for (int k = 0; k < quotientBlock<V> / V::COUNT; ++k) {
                                        V::store(to + k * V::COUNT, rule(q[k]));
                                    }
                                });
}

}  // namespace
}  // namespace hushlet
