#include "noise_estimate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <type_traits>

#include "allocation.h"
#include "band_gains.h"
#include "filter_bank.h"
#include "level_sizes.h"

namespace hushlet {

namespace {

// The quantile of the blocks' energies that is read: low enough that the flat
// parts of a detailed picture hold it, high enough that a frame has tens of
// blocks below it. With few blocks the quantile rises to the MIN_RANK-th.
constexpr double ENERGY_QUANTILE = 0.01;
constexpr int MIN_RANK = 8;
// A large plane is read in rows of blocks spread over it, as many as make about
// this many blocks, so that a frame of any size costs about the same: a 512 x 512
// plane is read whole, a 1080p luma plane one row of blocks in nine. Fewer
// leave more texture in the quietest blocks of a textured picture: a forest
// read one row of blocks in three reads 1.51 times the noise at sigma 2, read
// whole 1.26 times.
constexpr double BLOCKS_READ = 1 << 12;
// Fewer unclipped blocks than this and the clipped ones count too; fewer blocks
// at all and the median of the band serves.
constexpr int MIN_BLOCKS = 16;
// A sample or so at a bound in a block takes next to nothing from its noise.
constexpr int CLIPPED_ALLOWANCE = 1;
// Blocks near a bound read low even with no sample at it: those are the blocks
// whose noise happened to keep away from it. So once the noise is known roughly,
// every block is read, each over the share of the noise's variance that clipping
// leaves a flat block of its mean (a censored normal law), tabled on the mean's
// distance from the nearer bound in deviations, by the flat level behind it.
// Blocks that clipping left less than this share are not read.
constexpr double LEAST_CLIPPED_SHARE = 0.5;
constexpr int CLIPPING_TABLE = 256;
constexpr double CLIPPING_LEVEL_FIRST = -3.0;
constexpr double CLIPPING_LEVEL_STEP = 1.0 / 32;
// The blocks read last are the quietest by their other bands: a block's finest
// rows-high and columns-high bands and its share of the second level's three.
// Their noise is nearly independent of the diagonal band's, so the mean of the
// diagonal energies of any choice by them reads the noise without bias, while
// texture, which shows in every band at once, keeps such blocks out. The
// quietest of QUIET_SHARES are read, the largest share whose mean is within
// QUIET_SPREAD of its deviation (and the least share's) of the least share's
// mean, so that a flat picture is read from many blocks and a textured one from
// its quietest few; at least QUIET_LEAST blocks.
constexpr std::array<double, 4> QUIET_SHARES = {0.3, 0.1, 0.03, 0.01};
constexpr double QUIET_SPREAD = 2.0;
constexpr std::size_t QUIET_LEAST = 32;
// Detail in the diagonal band alone (a pattern at the finest scale) escapes the
// other bands, and the quietest by them are no quieter in it; the flat parts of
// such a picture still hold the quantile, which then reads lower than the quiet
// blocks by more than the two ever differ on natural pictures.
constexpr double DIAGONAL_DETAIL_RATIO = 0.8;
// A block's coefficients of white noise are nearly independent: their squares
// over their variance sum to the chi-square law of this many degrees of freedom.
// (The finest level's other two bands would narrow that law, but natural detail
// runs mostly along rows and columns, so they would hold more of it.)
constexpr double BLOCK_DEGREES = NOISE_BLOCK * NOISE_BLOCK;
// Where only a share of the picture is flat, the low quantile is that of its
// flat blocks at a higher share, so it reads high. From there the estimate is
// refined: the blocks a noise of that level could give (all but one in a hundred
// of its blocks) are kept, and their median, as that of noise, gives the next
// level, until it settles; detailed blocks lie above and drop out. Texture that
// passes for noise could only draw it upwards, so the refinement keeps the lower.
constexpr double KEPT_SHARE = 0.99;
constexpr int REFINEMENTS = 10;
constexpr double SETTLED = 1e-3;

// The median of |x| for x of the standard normal distribution.
constexpr double NORMAL_MEDIAN_MAGNITUDE = 0.6745;
// The median is found by the upper bits of the magnitudes, which order
// non-negative floats as integers: the exponent and four bits of the mantissa, so
// a bin spans at most 6 percent of its values; the median is placed within its
// bin by rank.
constexpr int MEDIAN_SHIFT = 19;
constexpr std::uint32_t MEDIAN_BINS = 1u << (32 - MEDIAN_SHIFT);

int blocksAlong(int samples) { return (samples - lowBandLength(samples)) / NOISE_BLOCK; }

// Rows of blocks are read every so many that about BLOCKS_READ blocks are; odd,
// so that the rows read pass through every phase of the 16-sample block grids of
// compressed pictures.
int blockRowStep(int width, int height) {
    const double blocks = static_cast<double>(blocksAlong(width)) * blocksAlong(height);
    return static_cast<int>(std::ceil(blocks / BLOCKS_READ)) | 1;
}

int blockRowsRead(int width, int height) {
    const int step = blockRowStep(width, height);
    return (blocksAlong(height) + step - 1) / step;
}

// The blocks read, in the order of their rows read.
std::size_t blocksOf(int width, int height) {
    return static_cast<std::size_t>(blocksAlong(width)) * static_cast<std::size_t>(blockRowsRead(width, height));
}

// A band of the finest level is an analysis filter over the rows and then the
// columns; each multiplies the variance of white noise by the sum of its squared
// taps.
template <std::size_t N>
double tapEnergy(const std::array<float, N>& taps) {
    double energy = 0;
    for (const float tap : taps) {
        energy += static_cast<double>(tap) * static_cast<double>(tap);
    }
    return energy;
}

// The standard normal quantile, by Newton's steps on the lower tail, where the
// law's convexity keeps every step between the root and the last: a few erfc
// calls, where the estimate needs a few tens of quantiles a plane.
double normalQuantile(double p) {
    const double tail = std::min(p, 1 - p);
    double x = 0;
    for (int i = 0; i < 100; ++i) {
        const double step = (0.5 * std::erfc(-x / std::sqrt(2.0)) - tail) /
                            (std::exp(-x * x / 2) / std::sqrt(2 * std::numbers::pi));
        x -= step;
        if (!(std::fabs(step) > 1e-12)) {
            break;
        }
    }
    return p < 0.5 ? x : -x;
}

// The p-quantile of the chi-square law over its degrees, by the cube-root
// normal approximation of Wilson and Hilferty (within 1 percent here).
double chiSquareQuantileOverDegrees(double p, double degrees) {
    const double spread = 2 / (9 * degrees);
    const double root = 1 - spread + normalQuantile(p) * std::sqrt(spread);
    return root * root * root;
}

std::uint32_t bitsOf(float magnitude) { return std::bit_cast<std::uint32_t>(magnitude); }

// The median magnitude of the whole band over that of the normal law.
double medianNoise(const float* plane, int stride, int width, int height, const NoiseScratch& scratch) {
    const int lw = lowBandLength(width);
    const int lh = lowBandLength(height);
    const std::uint64_t count = static_cast<std::uint64_t>(width - lw) * static_cast<std::uint64_t>(height - lh);
    if (count == 0) {
        return 0;
    }
    // The upper of the two middle values for an even count.
    const std::uint64_t rank = count / 2;
    std::fill_n(scratch.medianCounts, MEDIAN_BINS, 0u);
    for (int y = lh; y < height; ++y) {
        const float* row = plane + static_cast<std::ptrdiff_t>(y) * stride + lw;
        for (int x = 0; x < width - lw; ++x) {
            ++scratch.medianCounts[bitsOf(std::fabs(row[x])) >> MEDIAN_SHIFT];
        }
    }
    std::uint32_t bin = 0;
    std::uint64_t before = 0;
    while (bin + 1 < MEDIAN_BINS && before + scratch.medianCounts[bin] <= rank) {
        before += scratch.medianCounts[bin];
        ++bin;
    }
    const auto low = static_cast<double>(std::bit_cast<float>(bin << MEDIAN_SHIFT));
    const double high =
        bin + 1 < MEDIAN_BINS ? static_cast<double>(std::bit_cast<float>((bin + 1) << MEDIAN_SHIFT)) : low;
    const double along = (static_cast<double>(rank - before) + 0.5) / scratch.medianCounts[bin];
    return (low + along * (high - low)) / NORMAL_MEDIAN_MAGNITUDE / tapEnergy(DECOMP_HIGH);
}

// A NaN or infinite energy counts as infinite, so that it sorts above every other.
void makeOrderable(float* energies, int count) {
    for (int i = 0; i < count; ++i) {
        if (!(energies[i] <= std::numeric_limits<float>::max())) {
            energies[i] = std::numeric_limits<float>::infinity();
        }
    }
}

// Adds to scores, per block of a row of blocks, the squares of the second
// level's three bands over each of their variances for unit noise, from the
// rows of those bands at top: each block covers a side of NOISE_BLOCK / 2
// coefficients there.
void addSecondLevelSquares(const ThresholdKernels& kernels, const float* plane, int stride, int width, int height,
                           int top, int across, const LevelEnergies& analysis, float* scores) {
    const int lw2 = lowBandLength(lowBandLength(width));
    const int lh2 = lowBandLength(lowBandLength(height));
    const auto perSide = static_cast<float>(1 / (analysis.high[1] * analysis.low[1]));
    const auto perDiagonal = static_cast<float>(1 / (analysis.high[1] * analysis.high[1]));
    const float* rowsHigh = plane + static_cast<std::ptrdiff_t>(top) * stride + lw2;
    const float* columnsHigh = plane + static_cast<std::ptrdiff_t>(lh2 + top) * stride;
    kernels.addSecondLevelSquares(rowsHigh, columnsHigh, columnsHigh + lw2, stride, across, perSide, perDiagonal,
                                  scores);
}

// Per block read, in block order: the energy of the finest diagonal band, each
// coefficient's square over its variance for unit noise; and the score of the
// other bands by which the quietest blocks are chosen, the same sum over them.
// The finest level's bands lie within the plane's high halves, and the second
// level's within the first's low quarter at half the place, so a block's
// coefficients of every band lie inside the plane.
void blockEnergies(const ThresholdKernels& kernels, const float* plane, int stride, int width, int height,
                   const BandGains& gains, const NoiseScratch& scratch) {
    const int lw = lowBandLength(width);
    const int lh = lowBandLength(height);
    const int across = blocksAlong(width);
    const LevelEnergies& analysis = gains.analysis;
    const auto perDiagonal = static_cast<float>(1 / (analysis.high[0] * analysis.high[0]));
    const auto perSide = static_cast<float>(1 / (analysis.high[0] * analysis.low[0]));
    const int step = blockRowStep(width, height);
    for (int read = 0; read < blockRowsRead(width, height); ++read) {
        float* energies = scratch.energies + static_cast<std::ptrdiff_t>(read) * across;
        float* scores = scratch.scores + static_cast<std::ptrdiff_t>(read) * across;
        std::fill_n(energies, across, 0.0f);
        std::fill_n(scores, across, 0.0f);
        const int top = read * step * NOISE_BLOCK;
        kernels.addBandSquares(plane, stride, lw, lh + top, across, perDiagonal, energies);
        kernels.addBandSquares(plane, stride, lw, top, across, perSide, scores);
        kernels.addBandSquares(plane, stride, 0, lh + top, across, perSide, scores);
        if (gains.levels > 1) {
            addSecondLevelSquares(kernels, plane, stride, width, height, top / 2, across, analysis, scores);
        }
        makeOrderable(energies, across);
        makeOrderable(scores, across);
        // A block with no finite energy is never among the quietest.
        for (int bx = 0; bx < across; ++bx) {
            if (std::isinf(energies[bx])) {
                scores[bx] = energies[bx];
            }
        }
    }
}

// Sorts the count energies at values (never negative, no NaN: such floats
// order as their bits) into increasing order by those bits, a byte at a time,
// through keys and spare, which take count each: some tens of thousands of
// operations, where a selection that branches on every comparison guesses wrong
// at half of them. Once sorted, every quantile that the refinement asks for is
// a look-up.
void sortValues(float* values, int count, std::uint32_t* keys, std::uint32_t* spare) {
    constexpr int DIGITS = 4;
    constexpr int BINS = 256;
    std::array<std::array<int, BINS>, DIGITS> counts{};
    for (int i = 0; i < count; ++i) {
        const auto key = std::bit_cast<std::uint32_t>(values[i]);
        keys[i] = key;
        for (int d = 0; d < DIGITS; ++d) {
            ++counts[static_cast<std::size_t>(d)][(key >> (8 * d)) & (BINS - 1)];
        }
    }
    std::uint32_t* from = keys;
    std::uint32_t* to = spare;
    for (int d = 0; d < DIGITS; ++d) {
        const int shift = 8 * d;
        std::array<int, BINS>& starts = counts[static_cast<std::size_t>(d)];
        // Values of nearly one size share their upper bytes: nothing to move.
        if (starts[(from[0] >> shift) & (BINS - 1)] == count) {
            continue;
        }
        int start = 0;
        for (int& bin : starts) {
            const int n = bin;
            bin = start;
            start += n;
        }
        for (int i = 0; i < count; ++i) {
            to[starts[(from[i] >> shift) & (BINS - 1)]++] = from[i];
        }
        std::swap(from, to);
    }
    for (int i = 0; i < count; ++i) {
        values[i] = std::bit_cast<float>(from[i]);
    }
}

// The noise variance that the kept blocks' energies give, or
// -1 with too few of them; kept is sorted.
double noiseLevel(float* kept, int count, const NoiseScratch& scratch) {
    if (count < MIN_BLOCKS) {
        return -1;
    }
    sortValues(kept, count, scratch.sortKeys, scratch.sortSpare);
    // The rank-th of the first of values stands at the middle of its share.
    const auto quantileOf = [&](int rank, int of, double share) {
        const double p = share * (rank - 0.5) / of;
        return static_cast<double>(kept[rank - 1]) / (BLOCK_DEGREES * chiSquareQuantileOverDegrees(p, BLOCK_DEGREES));
    };
    const double low = quantileOf(std::min(count, std::max(MIN_RANK, static_cast<int>(ENERGY_QUANTILE * count))),
                                  count, 1.0);
    const double keptTop = BLOCK_DEGREES * chiSquareQuantileOverDegrees(KEPT_SHARE, BLOCK_DEGREES);
    double level = low;
    for (int i = 0; i < REFINEMENTS && level > 0; ++i) {
        const auto limit = static_cast<float>(level * keptTop);
        const auto below = static_cast<int>(std::upper_bound(kept, kept + count, limit) - kept);
        if (below < MIN_RANK) {
            break;
        }
        const double next = quantileOf(below / 2 + 1, below, KEPT_SHARE);
        const bool settled = std::fabs(next - level) <= SETTLED * level;
        level = next;
        if (settled) {
            break;
        }
    }
    return std::min(low, level);
}

// The energies of the blocks without clipped samples, packed into scratch.kept;
// returns how many.
int keepUnclippedBlocks(std::size_t blocks, const NoiseScratch& scratch) {
    int kept = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        if (scratch.clipped[b] <= CLIPPED_ALLOWANCE) {
            scratch.kept[kept++] = scratch.energies[b];
        }
    }
    return kept;
}

// For flat levels z deviations above a bound, clipped there: the mean distance
// of the samples from the bound, and the share of the variance left, both in
// deviations: z Phi(z) + phi(z), and (z^2 + 1) Phi(z) + z phi(z) less the mean's square.
struct ClippingTable {
    double distances[CLIPPING_TABLE];
    double shares[CLIPPING_TABLE];
};

ClippingTable clippingTable() {
    ClippingTable table{};
    for (int i = 0; i < CLIPPING_TABLE; ++i) {
        const double z = CLIPPING_LEVEL_FIRST + i * CLIPPING_LEVEL_STEP;
        const double below = 0.5 * std::erfc(-z / std::sqrt(2.0));
        const double density = std::exp(-z * z / 2) / std::sqrt(2 * std::numbers::pi);
        const double distance = z * below + density;
        table.distances[i] = distance;
        table.shares[i] = (z * z + 1) * below + z * density - distance * distance;
    }
    return table;
}

// The share of the variance that clipping leaves a flat block whose mean lies
// distance deviations from the nearer bound; 1 beyond the table.
double clippedShare(const ClippingTable& table, double distance) {
    const double* end = table.distances + CLIPPING_TABLE;
    const double* above = std::upper_bound(table.distances, end, distance);
    if (above == end) {
        return 1;
    }
    if (above == table.distances) {
        return table.shares[0];
    }
    const auto i = static_cast<std::size_t>(above - table.distances);
    const double along = (distance - table.distances[i - 1]) / (table.distances[i] - table.distances[i - 1]);
    return table.shares[i - 1] + along * (table.shares[i] - table.shares[i - 1]);
}

// The energies of every block over the share of the noise of the given deviation
// that clipping leaves it, packed into scratch.kept; returns how many.
int keepBlocksForClipping(std::size_t blocks, double deviation, const ClippingTable& table,
                          const NoiseScratch& scratch) {
    const double perDeviation = 1 / (deviation * NOISE_BLOCK_SAMPLES * NOISE_BLOCK_SAMPLES);
    // Most blocks lie beyond the table, where clipping leaves all the noise.
    const double unclipped = table.distances[CLIPPING_TABLE - 1];
    int kept = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        const double distance = static_cast<double>(std::min(scratch.aboveLow[b], scratch.belowHigh[b])) * perDeviation;
        float energy = scratch.energies[b];
        if (!(distance >= unclipped)) {
            const double share = clippedShare(table, distance);
            if (share < LEAST_CLIPPED_SHARE) {
                continue;
            }
            energy = static_cast<float>(static_cast<double>(energy) / share);
        }
        scratch.kept[kept] = energy;
        scratch.keptScores[kept] = {scratch.scores[b], energy};
        ++kept;
    }
    return kept;
}

// The noise variance of the diagonal energies of the quietest blocks by their
// scores among the count in scratch.keptScores, or -1 with too few of them;
// keptScores is reordered.
double quietBlocksLevel(int count, const NoiseScratch& scratch) {
    ScoredBlock* blocks = scratch.keptScores;
    const auto byScore = [](const ScoredBlock& a, const ScoredBlock& b) { return a.score < b.score; };
    std::array<double, QUIET_SHARES.size()> means{};
    std::array<double, QUIET_SHARES.size()> spreads{};
    auto among = static_cast<std::size_t>(count);
    for (std::size_t i = 0; i < QUIET_SHARES.size(); ++i) {
        const std::size_t quietest =
            std::max(QUIET_LEAST, static_cast<std::size_t>(QUIET_SHARES[i] * static_cast<double>(count)));
        if (quietest > among) {
            return -1;
        }
        // Each share's quietest are the first of the share before it.
        std::nth_element(blocks, blocks + (quietest - 1), blocks + among, byScore);
        among = quietest;
        double sum = 0;
        for (std::size_t b = 0; b < quietest; ++b) {
            sum += static_cast<double>(blocks[b].energy);
        }
        const double degrees = BLOCK_DEGREES * static_cast<double>(quietest);
        means[i] = sum / degrees;
        // The relative deviation of a mean of that many squares of noise.
        spreads[i] = std::sqrt(2 / degrees);
    }
    const std::size_t least = QUIET_SHARES.size() - 1;
    for (std::size_t i = 0; i < least; ++i) {
        if (means[i] <= means[least] * (1 + QUIET_SPREAD * std::hypot(spreads[i], spreads[least]))) {
            return means[i];
        }
    }
    return means[least];
}

// The table's column sums for the sample type.
void sumColumns(const ThresholdKernels& kernels, const std::uint8_t* row, int columns, std::uint8_t lowest,
                std::uint8_t highest, bool top, std::uint16_t* sums, std::uint8_t* clipped) {
    kernels.sumColumns8(row, columns, lowest, highest, top, sums, clipped);
}
void sumColumns(const ThresholdKernels& kernels, const std::uint16_t* row, int columns, std::uint16_t lowest,
                std::uint16_t highest, bool top, std::uint32_t* sums, std::uint8_t* clipped) {
    kernels.sumColumns16(row, columns, lowest, highest, top, sums, clipped);
}

// The column sums of the counted row of blocks, wide enough for eight samples.
std::uint16_t* columnSumsFor(const std::uint8_t*, const NoiseScratch& scratch) { return scratch.byteColumnSums; }
std::uint32_t* columnSumsFor(const std::uint16_t*, const NoiseScratch& scratch) { return scratch.wordColumnSums; }

template <class Sample>
void countClippedSamplesOf(const ThresholdKernels& kernels, const Sample* row, int width, int height, int y,
                           float low, float high, const NoiseScratch& scratch) {
    const int by = y / NOISE_BLOCK_SAMPLES;
    const int step = blockRowStep(width, height);
    if (by >= blocksAlong(height) || by % step != 0) {
        return;
    }
    const int across = blocksAlong(width);
    const std::ptrdiff_t first = static_cast<std::ptrdiff_t>(by / step) * across;
    std::uint16_t* counts = scratch.clipped + first;
    float* aboveLow = scratch.aboveLow + first;
    float* belowHigh = scratch.belowHigh + first;
    if constexpr (std::is_integral_v<Sample>) {
        // Summed down each column over the row of blocks, then across each block
        // at its last row: in lanes of the samples' own width, where each row's
        // blocks summed on their own would cost a reduction of eight samples
        // each. The sums are whole numbers well within a float's precision, so
        // they are the float rows' sums exactly.
        auto* sums = columnSumsFor(row, scratch);
        std::uint8_t* clipped = scratch.columnClipped;
        sumColumns(kernels, row, across * NOISE_BLOCK_SAMPLES, static_cast<Sample>(low), static_cast<Sample>(high),
                   y % NOISE_BLOCK_SAMPLES == 0, sums, clipped);
        if (y % NOISE_BLOCK_SAMPLES != NOISE_BLOCK_SAMPLES - 1) {
            return;
        }
        constexpr float SAMPLES = NOISE_BLOCK_SAMPLES * NOISE_BLOCK_SAMPLES;
        for (int bx = 0; bx < across; ++bx) {
            std::uint32_t sum = 0;
            int atBounds = 0;
            for (int c = bx * NOISE_BLOCK_SAMPLES; c < (bx + 1) * NOISE_BLOCK_SAMPLES; ++c) {
                sum += sums[c];
                atBounds += clipped[c];
            }
            counts[bx] = static_cast<std::uint16_t>(counts[bx] + atBounds);
            aboveLow[bx] += static_cast<float>(sum) - SAMPLES * low;
            belowHigh[bx] += SAMPLES * high - static_cast<float>(sum);
        }
    } else {
        kernels.countFloatBlocks(row, across, low, high, counts, aboveLow, belowHigh);
    }
}

}  // namespace

const char* allocateNoiseScratch(int width, int height, NoiseScratch& scratch) {
    // A smaller plane may read more blocks than the largest (a chroma plane of a
    // size read whole beside a luma plane read every few rows), but no plane
    // reads more than about BLOCKS_READ and a row of blocks, or than it has.
    const auto across = static_cast<std::size_t>(blocksAlong(width));
    const std::size_t blocks = std::min(across * static_cast<std::size_t>(blocksAlong(height)),
                                        static_cast<std::size_t>(BLOCKS_READ) + across);
    scratch.clipped = allocateArray<std::uint16_t>(blocks + 1);
    scratch.aboveLow = allocateArray<float>(blocks + 1);
    scratch.belowHigh = allocateArray<float>(blocks + 1);
    scratch.energies = allocateArray<float>(blocks + 1);
    scratch.scores = allocateArray<float>(blocks + 1);
    scratch.keptScores = allocateArray<ScoredBlock>(blocks + 1);
    scratch.kept = allocateArray<float>(blocks + 1);
    scratch.sortKeys = allocateArray<std::uint32_t>(blocks + 1);
    scratch.sortSpare = allocateArray<std::uint32_t>(blocks + 1);
    scratch.medianCounts = allocateArray<std::uint32_t>(MEDIAN_BINS);
    const auto columns = static_cast<std::size_t>(width) + 1;
    scratch.byteColumnSums = allocateArray<std::uint16_t>(columns);
    scratch.wordColumnSums = allocateArray<std::uint32_t>(columns);
    scratch.columnClipped = allocateArray<std::uint8_t>(columns);
    if (!scratch.clipped || !scratch.aboveLow || !scratch.belowHigh || !scratch.energies || !scratch.scores ||
        !scratch.keptScores || !scratch.kept || !scratch.sortKeys || !scratch.sortSpare || !scratch.medianCounts ||
        !scratch.byteColumnSums || !scratch.wordColumnSums || !scratch.columnClipped) {
        return "malloc failure (noise blocks)";
    }
    return nullptr;
}

void releaseNoiseScratch(NoiseScratch& scratch) {
    releaseBytes(scratch.clipped);
    releaseBytes(scratch.aboveLow);
    releaseBytes(scratch.belowHigh);
    releaseBytes(scratch.energies);
    releaseBytes(scratch.scores);
    releaseBytes(scratch.keptScores);
    releaseBytes(scratch.kept);
    releaseBytes(scratch.sortKeys);
    releaseBytes(scratch.sortSpare);
    releaseBytes(scratch.medianCounts);
    releaseBytes(scratch.byteColumnSums);
    releaseBytes(scratch.wordColumnSums);
    releaseBytes(scratch.columnClipped);
    scratch = NoiseScratch{};
}

void startNoiseBlocks(int width, int height, const NoiseScratch& scratch) {
    const std::size_t blocks = blocksOf(width, height);
    std::fill_n(scratch.clipped, blocks, std::uint16_t{0});
    std::fill_n(scratch.aboveLow, blocks, 0.0f);
    std::fill_n(scratch.belowHigh, blocks, 0.0f);
}

void countClippedSamples(const ThresholdKernels& kernels, const std::uint8_t* row, int width, int height, int y,
                         float low, float high, const NoiseScratch& scratch) {
    countClippedSamplesOf(kernels, row, width, height, y, low, high, scratch);
}

void countClippedSamples(const ThresholdKernels& kernels, const std::uint16_t* row, int width, int height, int y,
                         float low, float high, const NoiseScratch& scratch) {
    countClippedSamplesOf(kernels, row, width, height, y, low, high, scratch);
}

void countClippedSamples(const ThresholdKernels& kernels, const float* row, int width, int height, int y,
                         float low, float high, const NoiseScratch& scratch) {
    countClippedSamplesOf(kernels, row, width, height, y, low, high, scratch);
}

double estimateNoise(const ThresholdKernels& kernels, const float* plane, int stride, int width, int height,
                     const BandGains& gains, const NoiseScratch& scratch) {
    const std::size_t blocks = blocksOf(width, height);
    if (blocks < MIN_BLOCKS) {
        return medianNoise(plane, stride, width, height, scratch);
    }
    blockEnergies(kernels, plane, stride, width, height, gains, scratch);
    // Away from clipped samples; with too few such blocks, from every block.
    double level = noiseLevel(scratch.kept, keepUnclippedBlocks(blocks, scratch), scratch);
    if (level < 0) {
        std::copy_n(scratch.energies, blocks, scratch.kept);
        level = noiseLevel(scratch.kept, static_cast<int>(blocks), scratch);
    }
    const ClippingTable table = clippingTable();
    if (level > 0) {
        const double corrected =
            noiseLevel(scratch.kept, keepBlocksForClipping(blocks, std::sqrt(level), table, scratch), scratch);
        if (corrected >= 0) {
            level = corrected;
        }
    }
    // The quantile above, from the blocks' own diagonal energies, is what texture
    // fools; it serves to tell the clipped share of each block.
    if (level > 0) {
        const double quiet = quietBlocksLevel(keepBlocksForClipping(blocks, std::sqrt(level), table, scratch), scratch);
        if (quiet >= 0 && level >= DIAGONAL_DETAIL_RATIO * DIAGONAL_DETAIL_RATIO * quiet) {
            level = quiet;
        }
    }
    return std::sqrt(level);
}

}  // namespace hushlet
