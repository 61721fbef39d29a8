// The threshold table's loops written once over the lane types of
// src/simd: each instruction-set file instantiates them with its own lanes. The
// sums of a block are taken in the portable code's order, pairs of neighbours
// found by deinterleaving; what is left over past the last whole vector goes to
// the portable code. Everything here has internal linkage, so that no code
// compiled for one instruction set is shared with another.
#pragma once

#include <cstddef>
#include <cstdint>

#include "threshold_kernels.h"

namespace hushlet {
namespace {

// Sums neighbouring pairs of the count values at from into to, in order; count a
// multiple of 2 * Lanes::COUNT.
template <class Lanes>
void addNeighbours(const float* from, int count, float* to) {
    for (int i = 0; i < count; i += 2 * Lanes::COUNT) {
        typename Lanes::Reg even;
        typename Lanes::Reg odd;
        Lanes::deinterleave(from + i, even, odd);
        Lanes::store(to + i / 2, Lanes::add(even, odd));
    }
}

// storeBins(bins, edges) stores the lanes' edges truncated to whole numbers.
template <class Lanes, class StoreBins>
bool binMagnitudesWith(const float* row, int width, float perStep, int lastBin, std::int32_t* bins,
                       StoreBins storeBins) {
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
        storeBins(bins + x, edge);
        greatest = Lanes::max(greatest, edge);
    }
    float lanes[N];
    Lanes::store(lanes, greatest);
    bool inLast = false;
    for (const float edge : lanes) {
        inLast |= edge == static_cast<float>(lastBin);
    }
    return PORTABLE_THRESHOLD_KERNELS.binMagnitudes(row + x, width - x, perStep, lastBin, bins + x) || inLast;
}

template <class Lanes>
void countFloatBlocksWith(const float* row, int across, float low, float high, std::uint16_t* counts,
                          float* aboveLow, float* belowHigh) {
    constexpr int N = Lanes::COUNT;
    constexpr int SAMPLES = NOISE_BLOCK_SAMPLES * N;
    const auto lowest = Lanes::broadcast(low);
    const auto highest = Lanes::broadcast(high);
    const auto one = Lanes::broadcast(1.0f);
    const auto zero = Lanes::zero();
    const auto lowTotal = Lanes::broadcast(NOISE_BLOCK_SAMPLES * low);
    const auto highTotal = Lanes::broadcast(NOISE_BLOCK_SAMPLES * high);
    float pairs[SAMPLES / 2];
    float quads[SAMPLES / 4];
    float sums[N];
    float atBounds[SAMPLES];
    int bx = 0;
    for (; bx + N <= across; bx += N) {
        const float* v = row + static_cast<std::ptrdiff_t>(bx) * NOISE_BLOCK_SAMPLES;
        // The sample first, so that NaN, which is at no bound, leaves the
        // extremes as they were.
        auto least = Lanes::load(v);
        auto greatest = least;
        for (int i = N; i < SAMPLES; i += N) {
            const auto s = Lanes::load(v + i);
            least = Lanes::min(s, least);
            greatest = Lanes::max(s, greatest);
        }
        addNeighbours<Lanes>(v, SAMPLES, pairs);
        addNeighbours<Lanes>(pairs, SAMPLES / 2, quads);
        addNeighbours<Lanes>(quads, SAMPLES / 4, sums);
        const auto sum = Lanes::load(sums);
        Lanes::store(aboveLow + bx, Lanes::add(Lanes::load(aboveLow + bx), Lanes::sub(sum, lowTotal)));
        Lanes::store(belowHigh + bx, Lanes::add(Lanes::load(belowHigh + bx), Lanes::sub(highTotal, sum)));
        // Most blocks lie within the bounds and count nothing.
        if (Lanes::allTrue(Lanes::less(lowest, least)) && Lanes::allTrue(Lanes::less(greatest, highest))) {
            continue;
        }
        for (int i = 0; i < SAMPLES; i += N) {
            const auto s = Lanes::load(v + i);
            Lanes::store(atBounds + i, Lanes::select(Lanes::lessEqual(s, lowest), one,
                                                     Lanes::select(Lanes::lessEqual(highest, s), one, zero)));
        }
        // Whole numbers up to eight: any order of addition gives them exactly.
        addNeighbours<Lanes>(atBounds, SAMPLES, pairs);
        addNeighbours<Lanes>(pairs, SAMPLES / 2, quads);
        addNeighbours<Lanes>(quads, SAMPLES / 4, sums);
        for (int b = 0; b < N; ++b) {
            counts[bx + b] = static_cast<std::uint16_t>(counts[bx + b] + static_cast<int>(sums[b]));
        }
    }
    PORTABLE_THRESHOLD_KERNELS.countFloatBlocks(row + static_cast<std::ptrdiff_t>(bx) * NOISE_BLOCK_SAMPLES,
                                                across - bx, low, high, counts + bx, aboveLow + bx, belowHigh + bx);
}

template <class Lanes>
void addBandSquaresWith(const float* plane, int stride, int left, int top, int across, float perVariance,
                        float* energies) {
    constexpr int N = Lanes::COUNT;
    constexpr int COEFFICIENTS = NOISE_BLOCK * N;
    static_assert(NOISE_BLOCK == 4);
    const auto scale = Lanes::broadcast(perVariance);
    float squares[COEFFICIENTS];
    float halves[COEFFICIENTS];  // the even columns' squares, then the odd ones'
    float columns[COEFFICIENTS];  // each column's squares, the first to the last
    int bx = 0;
    for (; bx + N <= across; bx += N) {
        for (int r = 0; r < NOISE_BLOCK; ++r) {
            const float* v = plane + static_cast<std::ptrdiff_t>(top + r) * stride + left + bx * NOISE_BLOCK;
            for (int i = 0; i < COEFFICIENTS; i += N) {
                const auto c = Lanes::load(v + i);
                Lanes::store(squares + i, Lanes::mul(c, c));
            }
            for (int i = 0; i < COEFFICIENTS / 2; i += N) {
                typename Lanes::Reg even;
                typename Lanes::Reg odd;
                Lanes::deinterleave(squares + 2 * i, even, odd);
                Lanes::store(halves + i, even);
                Lanes::store(halves + COEFFICIENTS / 2 + i, odd);
            }
            for (int half = 0; half < 2; ++half) {
                typename Lanes::Reg even;
                typename Lanes::Reg odd;
                Lanes::deinterleave(halves + half * COEFFICIENTS / 2, even, odd);
                Lanes::store(columns + half * N, even);
                Lanes::store(columns + (half + 2) * N, odd);
            }
            // Columns 0, 1, 2, 3 are at 0, N, 2N, 3N; summed from the first.
            const auto sum = Lanes::add(Lanes::add(Lanes::add(Lanes::load(columns), Lanes::load(columns + N)),
                                                   Lanes::load(columns + 2 * N)),
                                        Lanes::load(columns + 3 * N));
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
    float sideSquares[SIDE * N];
    float diagonalSquares[SIDE * N];
    int bx = 0;
    for (; bx + N <= across; bx += N) {
        for (int r = 0; r < SIDE; ++r) {
            const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(r) * stride + bx * SIDE;
            for (int i = 0; i < SIDE * N; i += N) {
                const auto a = Lanes::load(rowsHigh + at + i);
                const auto b = Lanes::load(columnsHigh + at + i);
                const auto d = Lanes::load(diagonal + at + i);
                Lanes::store(sideSquares + i, Lanes::add(Lanes::mul(a, a), Lanes::mul(b, b)));
                Lanes::store(diagonalSquares + i, Lanes::mul(d, d));
            }
            typename Lanes::Reg first;
            typename Lanes::Reg second;
            Lanes::deinterleave(sideSquares, first, second);
            const auto sides = Lanes::add(first, second);
            Lanes::deinterleave(diagonalSquares, first, second);
            const auto diagonals = Lanes::add(first, second);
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
