#include "threshold_choice.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "allocation.h"
#include "level_sizes.h"

namespace hushlet {

namespace {

// A band is read every so many rows that about this many of its coefficients
// are read for the risk: sixty thousand coefficients rank thresholds no
// differently from a million, and so a 4K frame costs little more than a 1080p
// one.
constexpr double COEFFICIENTS_READ = 1 << 16;

// Thresholds tried: CANDIDATE_RANGE times the noise in RISK_CANDIDATES steps.
// Magnitudes are binned on the same steps, so every sum over the coefficients
// below or above a candidate is a sum of whole bins; the last bin holds those
// above every candidate.
constexpr double CANDIDATE_RANGE = 10.0;
constexpr int RISK_CANDIDATES = 1000;
constexpr int RISK_BINS = RISK_CANDIDATES + 2;
// Neighbouring coefficients are counted in different copies of the histogram, so
// that counts of the same bin do not wait for each other.
constexpr int HISTOGRAM_COPIES = 4;
constexpr int LAST_BIN = RISK_BINS - 1;
// The coefficients of a cache line, the unit the rows are fetched in.
constexpr int FLOATS_PER_LINE = 16;
static_assert(FLOATS_PER_LINE % HISTOGRAM_COPIES == 0);

// Half the width of the window over which the hard rule's jump counts the
// coefficients near the threshold, in units of the band's noise.
constexpr double JUMP_WINDOW = 0.25;
// The shifted average's offsets see each detail at another phase, so a
// coefficient that one offset's step cuts another keeps, and much of the error
// that the jump stands for in one pass is averaged away. Counted in full, the
// jump draws the threshold of finely textured planes to nearly nothing, where
// the average does best near twice the noise; the weight is measured on noisy
// photographs with the factor (automatic_threshold.h).
constexpr double SHIFTED_JUMP_WEIGHT = 0.45;

// On textured planes the noise estimate reads high, most at low noise, where
// texture weighs most against it: by less than this on nine planes in ten at
// sigma 2 to 5 in the sweep (tools/sweep-auto-threshold.sh). The hard rule's
// gain over leaving a plane is the difference of large terms that the noise
// scales, so little more gives it on planes that it truly leaves no better.
constexpr double NOISE_READ_HIGH = 1.08;

struct Band {
    int left;
    int top;
    int width;
    int height;
    double noiseVariance;  // of its coefficients, for unit noise in the samples
    double errorWeight;    // squared error in the samples per unit squared error of a coefficient
};

// Every detail band of every level, then the coarsest approximation.
template <class Visit>
void forEachBand(int width, int height, const BandGains& gains, Visit visit) {
    int w = width;
    int h = height;
    for (int level = 0; level < gains.levels; ++level) {
        const int lw = lowBandLength(w);
        const int lh = lowBandLength(h);
        const auto band = [&](int left, int top, bool rowsHigh, bool columnsHigh) {
            const LevelEnergies& a = gains.analysis;
            const LevelEnergies& s = gains.synthesis;
            const double noise = (rowsHigh ? a.high : a.low)[level] * (columnsHigh ? a.high : a.low)[level];
            const double error = (rowsHigh ? s.high : s.low)[level] * (columnsHigh ? s.high : s.low)[level];
            const Band b{left, top, (rowsHigh ? w : lw) - left, (columnsHigh ? h : lh) - top, noise, error};
            if (b.width > 0 && b.height > 0) {
                visit(b, false);
            }
        };
        band(lw, 0, true, false);
        band(0, lh, false, true);
        band(lw, lh, true, true);
        w = lw;
        h = lh;
    }
    const int last = gains.levels - 1;
    visit(Band{0, 0, w, h, gains.analysis.low[last] * gains.analysis.low[last],
               gains.synthesis.low[last] * gains.synthesis.low[last]},
          true);
}

int rowStepOf(const Band& band) {
    const double coefficients = static_cast<double>(band.width) * static_cast<double>(band.height);
    // Odd, so that the rows read pass through every phase of the block grids of
    // compressed pictures (8 and 16 samples, every 4 and 8 rows of the finest
    // bands), whose noise differs from phase to phase.
    return static_cast<int>(std::ceil(coefficients / COEFFICIENTS_READ)) | 1;
}

// Every term of every rule's risk but the hard rule's jump is a sum over the
// bins of the band's counts, times a factor of the bin or candidate alone, times
// either the band's weight or its weight and noise variance. So the bands'
// histograms are added up under those two weights and the candidates are
// ranked in one pass for the whole plane.
struct WeightedCounts {
    double* byWeight;    // RISK_BINS: each band's counts times its weight
    double* byVariance;  // RISK_BINS: times its weight and its noise variance
    double inverseOfLast[2];  // the sum of 1 / v^2 of the last bins, under each weight
    double total[2];          // the count of all bins, under each weight
};

// Adds one band's counts (its inverseOfLast the sum of 1 / v^2 of its last
// bin, total the count of all its bins) under its weight and noise variance.
void addBandCounts(const double* counts, double inverseOfLast, double total, double weight, double variance,
                   WeightedCounts& sums) {
    const double byVariance = weight * variance;
    for (int j = 0; j < RISK_BINS; ++j) {
        sums.byWeight[j] += weight * counts[j];
        sums.byVariance[j] += byVariance * counts[j];
    }
    sums.inverseOfLast[0] += weight * inverseOfLast;
    sums.inverseOfLast[1] += byVariance * inverseOfLast;
    sums.total[0] += weight * total;
    sums.total[1] += byVariance * total;
}

// The hard rule's jump for one band at every candidate, added to risks: the
// band's coefficients within its window of the threshold, which depends on
// its own noise; jumpWeight the share of the jump counted.
void addBandJumpRisk(const double* counts, double step, double variance, double weight, double p,
                     double jumpWeight, double* risks) {
    const double window = JUMP_WINDOW * std::sqrt(variance) / step;
    // Cumulative counts at bin edges.
    double cumulative[RISK_BINS];
    cumulative[0] = counts[0];
    for (int j = 1; j < RISK_BINS; ++j) {
        cumulative[j] = cumulative[j - 1] + counts[j];
    }
    const auto countUpTo = [&](double edge) {
        const int j = static_cast<int>(std::clamp(std::floor(edge), 0.0, static_cast<double>(RISK_BINS - 1)));
        return cumulative[j];
    };
    for (int c = 1; c <= RISK_CANDIDATES; ++c) {
        const double t = c * step;
        const double near = countUpTo(c + window) - countUpTo(c - window);
        // Magnitudes start at 0: a window that reaches below holds only its part above.
        const double reach = window + std::min(window, static_cast<double>(c));
        risks[c - 1] += weight * jumpWeight * 2 * variance * p * t * near / (reach * step);
    }
}

// The least of the risks: its candidate (from 1), the risk, and the part of it
// that the noise variance does not scale, the rule's changes squared.
struct LeastRisk {
    int candidate;
    double risk;
    double change;
};

// The risk of the plane's bands at every candidate, but for the hard rule's
// jump, added to risks; returns the least (the first of equal ones).
LeastRisk addPlaneRisk(const WeightedCounts& sums, double step, int method, double p, double* risks) {
    const double* counts = sums.byWeight;
    const double* noises = sums.byVariance;
    // A bin's squares are taken at its centre, within half a step of each of its
    // magnitudes.
    const auto centreSquare = [&](int j) {
        const double centre = (j - 0.5) * step;
        return centre * centre;
    };
    // For the garrote, above each candidate: the sum of 1 / v^2, from the top,
    // under each weight; a bin's magnitudes lie within one step, so its 1 / v^2
    // is taken at their mean square.
    const bool garrote = method != 0 && method != 1;
    double inverses[2][RISK_CANDIDATES + 1];
    if (garrote) {
        double inverseAbove[2] = {sums.inverseOfLast[0], sums.inverseOfLast[1]};
        for (int c = RISK_CANDIDATES; c >= 1; --c) {
            inverses[0][c] = inverseAbove[0];
            inverses[1][c] = inverseAbove[1];
            inverseAbove[0] += counts[c] / centreSquare(c);
            inverseAbove[1] += noises[c] / centreSquare(c);
        }
    }
    LeastRisk least{0, 0, 0};
    double below = counts[0];
    double noiseBelow = noises[0];
    double squaresBelow = counts[0] * centreSquare(0);
    for (int c = 1; c <= RISK_CANDIDATES; ++c) {
        below += counts[c];
        noiseBelow += noises[c];
        squaresBelow += counts[c] * centreSquare(c);
        const double t = c * step;
        const double over = sums.total[0] - below;
        const double noiseOver = sums.total[1] - noiseBelow;
        // Below the threshold every rule scales by 1 - p.
        const double scaled = p * p * squaresBelow;
        double risk = scaled + 2 * (1 - p) * noiseBelow;
        double change = scaled;
        if (method == 0) {
            risk += 2 * noiseOver;
        } else if (method == 1) {
            const double moved = p * p * t * t * over;
            risk += moved + 2 * noiseOver;
            change += moved;
        } else {
            const double k = p * t * t;
            const double pulled = k * k * inverses[0][c];
            risk += pulled + 2 * (noiseOver + k * inverses[1][c]);
            change += pulled;
        }
        risks[c - 1] += risk;
        if (c == 1 || risks[c - 1] < least.risk) {
            least = {c, risks[c - 1], change};
        }
    }
    return least;
}

// Whether the least risk gains on leaving the plane as it is (whose risk is
// twice its noise term, less the noise once, as every candidate's is) more than
// rounding a changed plane to the output's steps costs, a twelfth of a step
// squared per sample, where the plane's own samples lie on them already; and
// does so even with the noise variance as much lower as the estimate may read
// high, which scales every term of the risk but the rule's changes alike.
bool gainsBeyondDoubt(double noise, double leastRisk, double change, int width, int height, double outputStep) {
    const double leftAsItIs = 2 * noise;
    const double rounding = static_cast<double>(width) * height * outputStep * outputStep / 12;
    const double lower = 1 / (NOISE_READ_HIGH * NOISE_READ_HIGH);
    return lower * (leftAsItIs - (leastRisk - change)) - change > rounding;
}

}  // namespace

const char* allocateThresholdScratch(int width, int height, ThresholdScratch& scratch) {
    if (const char* message = allocateNoiseScratch(width, height, scratch.noise)) {
        return message;
    }
    scratch.binCounts = allocateArray<std::uint32_t>(HISTOGRAM_COPIES * RISK_BINS);
    scratch.rowBins = allocateArray<std::int32_t>(static_cast<std::size_t>(width));
    scratch.bandCounts = allocateArray<double>(RISK_BINS);
    scratch.weightedCounts = allocateArray<double>(2 * RISK_BINS);
    scratch.risks = allocateArray<double>(RISK_CANDIDATES);
    if (!scratch.binCounts || !scratch.rowBins || !scratch.bandCounts || !scratch.weightedCounts || !scratch.risks) {
        return "malloc failure (threshold histograms)";
    }
    return nullptr;
}

void releaseThresholdScratch(ThresholdScratch& scratch) {
    releaseNoiseScratch(scratch.noise);
    releaseBytes(scratch.binCounts);
    releaseBytes(scratch.rowBins);
    releaseBytes(scratch.bandCounts);
    releaseBytes(scratch.weightedCounts);
    releaseBytes(scratch.risks);
    scratch = ThresholdScratch{};
}

ThresholdChoice chooseThreshold(const ThresholdKernels& kernels, const float* plane, int stride, int width,
                                int height, const BandGains& gains, int method, float percent, int shifts,
                                double outputStep, const ThresholdScratch& scratch) {
    ThresholdChoice choice{estimateNoise(kernels, plane, stride, width, height, gains, scratch.noise), 0};
    // NaN or infinity in the plane make no noise figure; nothing to choose from.
    if (!(choice.sigma > 0) || !std::isfinite(choice.sigma)) {
        choice.sigma = 0;
        return choice;
    }
    const double step = CANDIDATE_RANGE * choice.sigma / RISK_CANDIDATES;
    const auto perStep = static_cast<float>(1 / step);
    const double p = static_cast<double>(percent) * 0.01;
    const double jumpWeight = method == 0 && shifts > 1 ? SHIFTED_JUMP_WEIGHT : 1.0;
    std::fill_n(scratch.risks, RISK_CANDIDATES, 0.0);
    std::fill_n(scratch.weightedCounts, 2 * RISK_BINS, 0.0);
    WeightedCounts sums{scratch.weightedCounts, scratch.weightedCounts + RISK_BINS, {0, 0}, {0, 0}};
    forEachBand(width, height, gains, [&](const Band& band, bool approximation) {
        // The soft rule leaves the coarsest approximation as it is.
        if (method == 1 && approximation) {
            return;
        }
        // Held apart from the band, whose fields the stores to the bins might
        // otherwise overwrite for all the compiler knows: the loops stay in lanes.
        const int bandWidth = band.width;
        const int rowStep = rowStepOf(band);
        const int rowsRead = (band.height + rowStep - 1) / rowStep;
        std::uint32_t* copies = scratch.binCounts;
        std::fill_n(copies, HISTOGRAM_COPIES * RISK_BINS, 0u);
        double inverseOfLast = 0;
        for (int y = band.top; y < band.top + band.height; y += rowStep) {
            const float* row = plane + static_cast<std::ptrdiff_t>(y) * stride + band.left;
            // The rows read lie rows apart, where the hardware does not look
            // ahead: each is fetched, a cache line at a time, while the one
            // before is counted.
            const float* next =
                y + rowStep < band.top + band.height ? row + static_cast<std::ptrdiff_t>(rowStep) * stride : row;
            // The last bin holds what lies above every candidate. First the bins
            // of the row, in lanes, then their counts.
            std::int32_t* bins = scratch.rowBins;
            const bool inLast = kernels.binMagnitudes(row, bandWidth, perStep, LAST_BIN, bins);
            const auto countFrom = [&](int first) {
                for (int copy = 0; copy < HISTOGRAM_COPIES; ++copy) {
                    ++copies[copy * RISK_BINS + bins[first + copy]];
                }
            };
            int x = 0;
            for (; x + FLOATS_PER_LINE <= bandWidth; x += FLOATS_PER_LINE) {
                __builtin_prefetch(next + x);
                for (int i = x; i < x + FLOATS_PER_LINE; i += HISTOGRAM_COPIES) {
                    countFrom(i);
                }
            }
            for (; x + HISTOGRAM_COPIES <= bandWidth; x += HISTOGRAM_COPIES) {
                countFrom(x);
            }
            for (; x < bandWidth; ++x) {
                ++copies[bins[x]];
            }
            // The last bin's magnitudes are rare: a second pass over the rows
            // that hold any, in the same order, keeps the sum's rounding.
            if (inLast) {
                for (x = 0; x < bandWidth; ++x) {
                    const auto v = static_cast<double>(std::fabs(row[x]));
                    if (bins[x] == LAST_BIN && v > 0) {
                        inverseOfLast += 1 / (v * v);
                    }
                }
            }
        }
        for (int j = 0; j < RISK_BINS; ++j) {
            std::uint32_t n = 0;
            for (int copy = 0; copy < HISTOGRAM_COPIES; ++copy) {
                n += copies[copy * RISK_BINS + j];
            }
            scratch.bandCounts[j] = n;
        }
        const double total = static_cast<double>(band.width) * rowsRead;
        // What was read stands for the whole band.
        const double weight = band.errorWeight * band.height / rowsRead;
        const double variance = choice.sigma * choice.sigma * band.noiseVariance;
        addBandCounts(scratch.bandCounts, inverseOfLast, total, weight, variance, sums);
        if (method == 0) {
            addBandJumpRisk(scratch.bandCounts, step, variance, weight, p, jumpWeight, scratch.risks);
        }
    });
    const LeastRisk least = addPlaneRisk(sums, step, method, p, scratch.risks);
    if (!gainsBeyondDoubt(sums.total[1], least.risk, least.change, width, height, outputStep)) {
        return choice;
    }
    choice.threshold = static_cast<double>(least.candidate) * step;
    return choice;
}

}  // namespace hushlet
