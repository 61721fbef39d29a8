// The threshold table's loops written once over the lane types of
// src/simd: each instruction-set file instantiates them with its own lanes. The
// sums of a block are taken in the portable code's order, pairs of neighbours
// found by unzipping registers, with nothing on the stack (GCC on Win64 would
// move it with aligned moves); what is left over past the last whole vector
// goes to the portable code. Everything here has internal linkage, so that no
// code compiled for one instruction set is shared with another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "threshold_kernels.h"

namespace hushlet {
namespace {

// The integer samples' column sums as plain loops, which each file's compiler
// puts in lanes of its own width: whole numbers, exact in any order.
template <class Sample, class Sum>
void sumColumnsOf(const Sample* row, int columns, Sample lowest, Sample highest, bool top, Sum* sums,
                  std::uint8_t* clipped) {
    const auto atBounds = [&](int x) {
        return static_cast<std::uint8_t>(static_cast<int>(row[x] <= lowest) | static_cast<int>(row[x] >= highest));
    };
    if (top) {
        for (int x = 0; x < columns; ++x) {
            sums[x] = row[x];
            clipped[x] = atBounds(x);
        }
        return;
    }
    for (int x = 0; x < columns; ++x) {
        sums[x] = static_cast<Sum>(sums[x] + row[x]);
        clipped[x] = static_cast<std::uint8_t>(clipped[x] + atBounds(x));
    }
}

void sumColumns8(const std::uint8_t* row, int columns, std::uint8_t lowest, std::uint8_t highest, bool top,
                 std::uint16_t* sums, std::uint8_t* clipped) {
    sumColumnsOf(row, columns, lowest, highest, top, sums, clipped);
}

void sumColumns16(const std::uint16_t* row, int columns, std::uint16_t lowest, std::uint16_t highest, bool top,
                  std::uint32_t* sums, std::uint8_t* clipped) {
    sumColumnsOf(row, columns, lowest, highest, top, sums, clipped);
}

// The sums of neighbouring lanes of the 2 * COUNT lanes of a and b, in order.
template <class Lanes>
typename Lanes::Reg addNeighbours(typename Lanes::Reg a, typename Lanes::Reg b) {
    typename Lanes::Reg even;
    typename Lanes::Reg odd;
    Lanes::unzip(a, b, even, odd);
    return Lanes::add(even, odd);
}

template <class Lanes>
bool binMagnitudesWith(const float* row, int width, float perStep, int lastBin, std::int32_t* bins) {
    constexpr int N = Lanes::COUNT;
    const auto scale = Lanes::broadcast(perStep);
    const auto one = Lanes::broadcast(1.0f);
    const auto last = Lanes::broadcast(static_cast<float>(lastBin));
    // No edge exceeds the last bin, and min gives it for NaN: the greatest edge
    // tells whether any is there.
    auto greatest = Lanes::zero();
    int x = 0;
    for (; x + N <= width; x += N) {
        const auto edge = Lanes::min(Lanes::add(Lanes::mul(Lanes::abs(Lanes::load(row + x)), scale), one), last);
        Lanes::storeTruncated(bins + x, edge);
        greatest = Lanes::max(greatest, edge);
    }
    const bool inLast = !Lanes::allTrue(Lanes::less(greatest, last));
    return PORTABLE_THRESHOLD_KERNELS.binMagnitudes(row + x, width - x, perStep, lastBin, bins + x) || inLast;
}

// A block's eight samples are summed as the portable code sums them, in pairs
// and pairs of pairs, each level of the tree the neighbours of the one below.
// Most rows lie within the bounds and count nothing; the others are counted
// after their sums by the portable count.
template <class Lanes>
void countFloatBlocksWith(const float* row, int across, float low, float high, std::uint16_t* counts,
                          float* aboveLow, float* belowHigh) {
    constexpr int N = Lanes::COUNT;
    static_assert(NOISE_BLOCK_SAMPLES == 8);
    const auto lowest = Lanes::broadcast(low);
    const auto highest = Lanes::broadcast(high);
    const auto lowTotal = Lanes::broadcast(NOISE_BLOCK_SAMPLES * low);
    const auto highTotal = Lanes::broadcast(NOISE_BLOCK_SAMPLES * high);
    // The least and greatest of every sample, each sample first, so that NaN,
    // which is at no bound, leaves them as they were.
    auto least = highest;
    auto greatest = lowest;
    int bx = 0;
    for (; bx + N <= across; bx += N) {
        const float* v = row + static_cast<std::ptrdiff_t>(bx) * NOISE_BLOCK_SAMPLES;
        const auto pairsOf = [&](int i) {
            const auto a = Lanes::load(v + i * N);
            const auto b = Lanes::load(v + (i + 1) * N);
            least = Lanes::min(b, Lanes::min(a, least));
            greatest = Lanes::max(b, Lanes::max(a, greatest));
            return addNeighbours<Lanes>(a, b);
        };
        const auto first = addNeighbours<Lanes>(pairsOf(0), pairsOf(2));
        const auto sum = addNeighbours<Lanes>(first, addNeighbours<Lanes>(pairsOf(4), pairsOf(6)));
        Lanes::store(aboveLow + bx, Lanes::add(Lanes::load(aboveLow + bx), Lanes::sub(sum, lowTotal)));
        Lanes::store(belowHigh + bx, Lanes::add(Lanes::load(belowHigh + bx), Lanes::sub(highTotal, sum)));
    }
    if (!Lanes::allTrue(Lanes::less(lowest, least)) || !Lanes::allTrue(Lanes::less(greatest, highest))) {
        countSamplesAtBounds(row, bx, low, high, counts);
    }
    PORTABLE_THRESHOLD_KERNELS.countFloatBlocks(row + static_cast<std::ptrdiff_t>(bx) * NOISE_BLOCK_SAMPLES,
                                                across - bx, low, high, counts + bx, aboveLow + bx, belowHigh + bx);
}

template <class Lanes>
void addBandSquaresWith(const float* plane, int stride, int left, int top, int across, float perVariance,
                        float* energies) {
    constexpr int N = Lanes::COUNT;
    static_assert(NOISE_BLOCK == 4);
    const auto scale = Lanes::broadcast(perVariance);
    int bx = 0;
    for (; bx + N <= across; bx += N) {
        for (int r = 0; r < NOISE_BLOCK; ++r) {
            const float* v = plane + static_cast<std::ptrdiff_t>(top + r) * stride + left + bx * NOISE_BLOCK;
            typename Lanes::Reg q[NOISE_BLOCK];
            for (int i = 0; i < NOISE_BLOCK; ++i) {
                const auto c = Lanes::load(v + i * N);
                q[i] = Lanes::mul(c, c);
            }
            // Each column's squares: the even and odd columns of each half of
            // the blocks, then of those the first and second.
            typename Lanes::Reg even[2];
            typename Lanes::Reg odd[2];
            Lanes::unzip(q[0], q[1], even[0], odd[0]);
            Lanes::unzip(q[2], q[3], even[1], odd[1]);
            typename Lanes::Reg column[NOISE_BLOCK];
            Lanes::unzip(even[0], even[1], column[0], column[2]);
            Lanes::unzip(odd[0], odd[1], column[1], column[3]);
            // Summed from the first column, as the portable code sums them.
            const auto sum = Lanes::add(Lanes::add(Lanes::add(column[0], column[1]), column[2]), column[3]);
            Lanes::store(energies + bx, Lanes::add(Lanes::load(energies + bx), Lanes::mul(sum, scale)));
        }
    }
    PORTABLE_THRESHOLD_KERNELS.addBandSquares(plane, stride, left + bx * NOISE_BLOCK, top, across - bx, perVariance,
                                              energies + bx);
}

template <class Lanes>
void addSecondLevelSquaresWith(const float* rowsHigh, const float* columnsHigh, const float* diagonal, int stride,
                               int across, float perSide, float perDiagonal, float* scores) {
    constexpr int N = Lanes::COUNT;
    constexpr int SIDE = NOISE_BLOCK / 2;
    static_assert(SIDE == 2);
    const auto sideScale = Lanes::broadcast(perSide);
    const auto diagonalScale = Lanes::broadcast(perDiagonal);
    const auto squares = [](const float* p, std::ptrdiff_t at) {
        const auto first = Lanes::load(p + at);
        const auto second = Lanes::load(p + at + N);
        return std::pair{Lanes::mul(first, first), Lanes::mul(second, second)};
    };
    int bx = 0;
    for (; bx + N <= across; bx += N) {
        for (int r = 0; r < SIDE; ++r) {
            const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(r) * stride + bx * SIDE;
            const auto [a0, a1] = squares(rowsHigh, at);
            const auto [b0, b1] = squares(columnsHigh, at);
            const auto [d0, d1] = squares(diagonal, at);
            const auto sides = addNeighbours<Lanes>(Lanes::add(a0, b0), Lanes::add(a1, b1));
            const auto diagonals = addNeighbours<Lanes>(d0, d1);
            const auto weighted = Lanes::add(Lanes::mul(sides, sideScale), Lanes::mul(diagonals, diagonalScale));
            Lanes::store(scores + bx, Lanes::add(Lanes::load(scores + bx), weighted));
        }
    }
    const int done = bx * SIDE;
    PORTABLE_THRESHOLD_KERNELS.addSecondLevelSquares(rowsHigh + done, columnsHigh + done, diagonal + done, stride,
                                                     across - bx, perSide, perDiagonal, scores + bx);
}

}  // namespace
}  // namespace hushlet
