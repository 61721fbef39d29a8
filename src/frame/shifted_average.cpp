#include "shifted_average.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "allocation.h"
#include "automatic_threshold.h"
#include "mirrored_columns.h"
#include "plane_stages.h"
#include "sample_kernels.h"
#include "threshold_choice.h"
#include "working_set.h"

namespace hushlet {

namespace {

// Rows of the shifted planes start FLOAT_ALIGNMENT apart.
constexpr int ROW_ALIGNMENT_FLOATS = static_cast<int>(FLOAT_ALIGNMENT / sizeof(float));

int alignedStride(int width) { return (width + ROW_ALIGNMENT_FLOATS - 1) / ROW_ALIGNMENT_FLOATS * ROW_ALIGNMENT_FLOATS; }

std::size_t floatsOf(int rows, int stride) { return static_cast<std::size_t>(rows) * static_cast<std::size_t>(stride); }

// The offsets are denoised this many at a time, in the order of the sum, their
// planes taking turns step by step (takeTurns); the offsets of a turn belong to
// at most two column offsets. Two planes of one column offset share its analysed
// rows, and with the running sum they stay in the last-level cache at 1080p,
// where four planes and a ring of the sum did not.
constexpr int PLANES_IN_TURN = 2;

// Rows of the running sum that a turn's first plane hands to the second
// (ShiftTarget): a row is taken up at most a step, two rows, after it is given,
// and its place is given again two steps later.
constexpr int SUM_RING_ROWS = 4;

int offsetCount(const FilterSettings& settings) { return settings.shifts * settings.shifts; }

struct ShiftedWorkingSet {
    WorkingSet lines;               // the line buffers, level tables and the first column offset's ring; no block
    float* secondRing = nullptr;    // the second column offset's ring of analysed rows
    float* shifted = nullptr;       // the shifted planes of a turn, planeFloats apart
    std::size_t planeFloats = 0;
    float* sum = nullptr;           // the running sum; with more than one shift
    float* sumRing = nullptr;       // SUM_RING_ROWS rows of it; the same
    ThresholdScratch threshold;     // with the automatic threshold
};

void releaseShiftedWorkingSet(ShiftedWorkingSet& set) {
    releaseWorkingSet(set.lines);
    releaseFloats(set.secondRing);
    releaseFloats(set.shifted);
    releaseFloats(set.sum);
    releaseFloats(set.sumRing);
    releaseThresholdScratch(set.threshold);
}

// Sized on the largest selected plane, so that one set serves the frame.
const char* allocateShiftedWorkingSet(const FilterSettings& settings, const FrameView& frame, ShiftedWorkingSet& set) {
    int width = 0;
    int height = 0;
    for (int i = 0; i < frame.numPlanes; ++i) {
        if (settings.process[i]) {
            width = std::max(width, frame.planes[i].width);
            height = std::max(height, frame.planes[i].height);
        }
    }
    const int extra = settings.shifts - 1;
    const WorkingSetSizes sizes{0, lineBufferFloats(width + extra, height + extra), settings.nsteps,
                                ringStride(width + extra)};
    if (const char* message = allocateWorkingSet(sizes, set.lines)) {
        return message;
    }
    const int planes = std::min(offsetCount(settings), PLANES_IN_TURN);
    set.planeFloats = floatsOf(height + extra, alignedStride(width + extra));
    set.shifted = allocateFloats(set.planeFloats * static_cast<std::size_t>(planes));
    if (!set.shifted) {
        return "malloc failure (shifted planes)";
    }
    if (settings.shifts > 1) {
        set.secondRing = allocateFloats(floatsOf(ROW_RING_ROWS, sizes.ringStride));
        set.sum = allocateFloats(floatsOf(height, alignedStride(width)));
        set.sumRing = allocateFloats(floatsOf(SUM_RING_ROWS, alignedStride(width)));
        if (!set.secondRing || !set.sum || !set.sumRing) {
            return "malloc failure (shifted rows/sum)";
        }
    }
    if (settings.automaticThreshold) {
        return allocateThresholdScratch(width, height, set.threshold);
    }
    return nullptr;
}

// Where the finished rows of the plane go: into the destination frame, rounded
// and clamped (integer samples) or clamped (float samples).
template <class Sample>
struct PlaneDestination {
    const SampleKernels* samples;
    Sample* destination;
    int stride;  // in samples
    int width;
    int peak;
    float low;
    float high;

    void storeRow(int y, const float* row) const {
        Sample* out = destination + static_cast<std::ptrdiff_t>(y) * stride;
        if constexpr (std::is_same_v<Sample, float>) {
            std::copy_n(row, width, out);
            samples->clamp(out, stride, width, 1, low, high);
        } else {
            storePlane(*samples, row, stride, width, 1, peak, out);
        }
    }

    // The last offset's row: (total + row) / count (of offsets), stored as storeRow stores it.
    void storeQuotientRow(int y, const float* total, const float* row, int count) const {
        Sample* out = destination + static_cast<std::ptrdiff_t>(y) * stride;
        if constexpr (std::is_same_v<Sample, float>) {
            samples->addRowDivideAndClamp(total, row, width, count, low, high, out);
        } else {
            addRowDivideAndStore(*samples, total, row, width, count, peak, out);
        }
    }
};

// Where the rows of one shifted plane's last inverse level go: the first
// offset's are written into the running sum and the others' added to it, by
// the level itself (RowTarget); the last offset's, and an only one's, come
// through tempIn to be stored. Where the first plane of a turn hands on, its
// total is needed only by the second, a row or two later: it goes into a ring
// of the sum's rows, which stays in cache, and the second plane streams the
// total from there into the sum, which the next turn reads (or, last, stores
// it): so each turn reads the sum once and writes it once, past the cache.
template <class Sample>
struct ShiftTarget {
    const PlaneDestination<Sample>* to;
    float* sum;
    int sumStride;
    float* ring;  // SUM_RING_ROWS rows, sumStride apart
    int count;    // of offsets
    RowSet totals{};  // of the last offset

    static void storeRow(void* context, int r, const float* row) {
        static_cast<const ShiftTarget*>(context)->to->storeRow(r, row);
    }
    // The total is not needed again, so it is not written back.
    static void storeQuotientRow(void* context, int r, const float* row) {
        const auto& self = *static_cast<const ShiftTarget*>(context);
        self.to->storeQuotientRow(r, self.totals.row(r), row, self.count);
    }

    // Plane j of a turn: with handing on, the first's total goes to the
    // second through the ring.
    RowTarget forOffset(int offset, int j, int dx, int dy, bool handingOn, float* tempIn) {
        const RowSet plane{sum, sumStride, -1};
        const RowSet rows{ring, sumStride, SUM_RING_ROWS - 1};
        const bool fromRing = handingOn && j == 1;
        if (offset == count - 1) {
            if (offset == 0) {
                return givenThrough(tempIn, storeRow, this, dy, dx);
            }
            totals = fromRing ? rows : plane;
            return givenThrough(tempIn, storeQuotientRow, this, dy, dx);
        }
        if (fromRing) {
            return {plane, rows, dy, dx, true, nullptr, nullptr};
        }
        const RowSet addends = offset == 0 ? RowSet{} : plane;
        return {handingOn ? rows : plane, addends, dy, dx, false, nullptr, nullptr};
    }
};

// One plane's threshold in its samples' range, chosen from its decomposition,
// with what is reported of it on the 8-bit scale.
float chooseFromDecomposition(const float* plane, int stride, int width, int height, const FilterInstance& filter,
                              const ShiftedWorkingSet& set, double& threshold8, double& noise8) {
    const FilterSettings& settings = filter.settings;
    const ThresholdChoice choice =
        chooseThreshold(*filter.kernels->threshold, plane, stride, width, height, filter.gains, settings.method,
                        settings.percent, settings.shifts, settings.isFloat ? 0.0 : 1.0, set.threshold);
    const double toEightBit =
        settings.isFloat ? 255.0 : std::ldexp(1.0, 8 - settings.bitsPerSample);
    noise8 = choice.sigma * toEightBit;
    threshold8 = automaticThreshold(choice.threshold * toEightBit, noise8, settings.method, settings.percent,
                                    settings.shifts, settings.thresholdFactor);
    // Narrowed as a script's threshold is.
    return rescaleThreshold(roundToFloat(threshold8), settings.isFloat, settings.bitsPerSample);
}

// Natural row y of the plane shifted down by dy rows, mirrored at its top edge,
// from the rows that its column offset analyses.
template <class Analyzed>
struct MirroredRows {
    Analyzed* analyzed;
    int dy;
    int height;

    static const float* row(void* context, int y) {
        const auto& self = *static_cast<const MirroredRows*>(context);
        const int r = y - self.dy;  // below the plane's height
        return Analyzed::row(self.analyzed, r >= 0 ? r : mirroredIndex(r, self.height));
    }
};

// The first row pass of one column offset: source row y behind its dx mirrored
// columns, analysed along itself into out: split where it is, made floats of
// and mirrored as it is split. The first column offset counts its rows' clipped
// samples from the same samples first.
template <class Sample>
struct SourceRows {
    const Sample* source;
    int stride;  // in samples
    int width;
    int height;
    int dx;
    bool counting;
    float low;
    float high;
    const DenoiseParameters& parameters;
    const ShiftedWorkingSet& set;

    void analyzeInto(int y, float* out, const TransformBuffers& buffers) const {
        const Sample* samples = source + static_cast<std::ptrdiff_t>(y) * stride;
        if (counting) {
            countClippedSamples(*parameters.kernels->threshold, samples, width, height, y, low, high,
                                set.threshold.noise);
        }
        analyzeSampleRow(*parameters.kernels->samples, samples, out, width, dx, buffers, parameters.bank);
    }
};

// One offset of a turn: its plane and where it stands in the turn.
struct TurnPlane {
    int dx;
    int dy;
    int height;
    float* plane;
    int rows;   // which column offset's analysed rows it reads: 0, the turn's first, or 1
    int delay;  // the turns it lets pass before its first step
};

// The ticks a turn's planes first .. end - 1 take: plane j takes its step s at
// tick delay + s (takeTurns).
int ticksOf(const TurnPlane* planes, int first, int end) {
    int ticks = 0;
    for (int j = first; j < end; ++j) {
        ticks = std::max(ticks, planes[j].delay + lowBandLength(planes[j].height));
    }
    return ticks;
}

// The steps of planes first .. end - 1 that fall on tick t, in plane order.
template <class Step>
void stepsAt(const TurnPlane* planes, int first, int end, int t, const Step& step) {
    for (int j = first; j < end; ++j) {
        const int s = t - planes[j].delay;
        if (s >= 0 && s < lowBandLength(planes[j].height)) {
            step(j, s);
        }
    }
}

// Runs step(j, s) for every column or row step s of the planes j of a turn from
// first to end - 1, one step of each plane in turn, each plane starting after its
// delay. Row r of a plane comes from its step (r + dy) / 2; the delays (see
// delayOf) make it come no earlier than from the planes before it, so that each
// row of the running sum is taken up by every plane in order and while it is in
// cache. The planes of one column offset have the same delay and their dy one
// apart, so they ask for analysed rows at most ROW_SOURCE_REACH + PLANES_IN_TURN
// - 1 apart, within their ring.
template <class Step>
void takeTurns(const TurnPlane* planes, int first, int end, const Step& step) {
    static_assert(ROW_SOURCE_REACH + PLANES_IN_TURN - 1 <= ROW_RING_ROWS);
    const int ticks = ticksOf(planes, first, end);
    for (int t = 0; t < ticks; ++t) {
        stepsAt(planes, first, end, t, step);
    }
}

// The delay of a plane after one of delay previous at previousDy: enough that
// its rows, from step (r + dy) / 2, come no earlier than the previous plane's.
int delayOf(int previous, int previousDy, int dy) { return previous + std::max(0, (previousDy - dy + 1) / 2); }

// The ticks by which the next turn's first column steps follow the current
// turn's last-level steps, each next plane written over the current plane of its
// place as that plane's rows are read for the last time (FOLLOWING_STEPS); or -1
// where a next plane's low band is the shorter, so that its high band would
// start on rows still to be read.
int followingLag(const TurnPlane* current, const TurnPlane* next, int nextPlanes) {
    int lag = 0;
    for (int j = 0; j < nextPlanes; ++j) {
        const int longer = lowBandLength(next[j].height) - lowBandLength(current[j].height);
        if (longer < 0) {
            return -1;
        }
        lag = std::max(lag, FOLLOWING_STEPS + longer + current[j].delay - next[j].delay);
    }
    return lag;
}

// The first level of a turn's planes from .. end - 1, step by step over the rows
// that each of its column offsets' first row pass analyses into its ring as they
// are asked for, then each plane's coarser levels; shrunk as they go, the
// inverse of those follows at once, while the plane's low band is in cache.
// With streaming, what the second level does not read goes past the cache.
// Holds pointers into itself, so it is made where it stays.
template <class Sample>
struct FirstLevelsOfTurn {
    using Analyzed = RowsAnalyzedOnDemand<SourceRows<Sample>>;

    const TurnPlane* turn;
    int stride;
    int width;
    const DenoiseParameters& parameters;
    const ShiftedWorkingSet& set;
    bool shrinking;
    bool streaming;
    SourceRows<Sample> takes[2];
    Analyzed analyzed[2];
    MirroredRows<Analyzed> rows[PLANES_IN_TURN];

    FirstLevelsOfTurn(const TurnPlane* planes, int from, int end, int planeStride, int planeWidth, int height,
                      const SourceRows<Sample>& first, const SourceRows<Sample>& second, const TransformBuffers& buffers,
                      const DenoiseParameters& denoising, const ShiftedWorkingSet& working, bool shrunk,
                      bool streamed)
        : turn(planes),
          stride(planeStride),
          width(planeWidth),
          parameters(denoising),
          set(working),
          shrinking(shrunk),
          streaming(streamed),
          takes{first, second},
          analyzed{{takes[0], parameters, buffers, set.lines.ring, set.lines.ringStride, ROW_RING_ROWS,
                    width + first.dx},
                   {takes[1], parameters, buffers, set.secondRing, set.lines.ringStride, ROW_RING_ROWS,
                    width + second.dx}} {
        for (int j = from; j < end; ++j) {
            rows[j] = {&analyzed[turn[j].rows], turn[j].dy, height};
        }
    }
    FirstLevelsOfTurn(const FirstLevelsOfTurn&) = delete;
    FirstLevelsOfTurn& operator=(const FirstLevelsOfTurn&) = delete;

    void step(int j, int s) {
        analyzeFirstLevelSteps(MirroredRows<Analyzed>::row, &rows[j], turn[j].plane, stride, width + turn[j].dx,
                               turn[j].height, s, s + 1, parameters, set.lines, shrinking, streaming);
    }
    void reconstructInnerLevels(int j) const {
        reconstructCoarserLevels(turn[j].plane, stride, width + turn[j].dx, turn[j].height, parameters, set.lines);
    }
    void finish(int from, int end) const {
        for (int j = from; j < end; ++j) {
            decomposeCoarserLevels(turn[j].plane, stride, width + turn[j].dx, turn[j].height, parameters, set.lines,
                                   shrinking);
            if (shrinking) {
                reconstructInnerLevels(j);
            }
        }
    }
};

template <class Sample>
void denoiseShiftedPlane(const Sample* source, const PlaneDestination<Sample>& to, int height,
                         const FilterInstance& filter, const ShiftedWorkingSet& set, double& threshold8,
                         double& noise8) {
    const FilterSettings& settings = filter.settings;
    DenoiseParameters parameters = denoiseParameters(filter);
    const TransformBuffers buffers = transformBuffers(set.lines);
    const int shifts = settings.shifts;
    const int offsets = offsetCount(settings);
    const int width = to.width;
    // Rows as close as the plane's own width allows, so that a smaller plane's
    // passes touch no more memory than they need.
    const int stride = alignedStride(width + shifts - 1);
    // The noise is read away from samples at the bounds, where clipping took some away.
    const bool countClipped = settings.automaticThreshold;
    const float low = std::is_same_v<Sample, float> ? to.low : 0.0f;
    const float high = std::is_same_v<Sample, float> ? to.high : static_cast<float>(to.peak);
    if (countClipped) {
        startNoiseBlocks(width, height, set.threshold.noise);
    }
    // The planes of the turn from offset first on, in the set's places 0 and 1.
    const auto turnFrom = [&](int first, TurnPlane* turn) {
        const int planes = std::min(PLANES_IN_TURN, offsets - first);
        for (int j = 0; j < planes; ++j) {
            const int dx = (first + j) / shifts;
            const int dy = (first + j) % shifts;
            turn[j] = {dx,
                       dy,
                       height + dy,
                       set.shifted + static_cast<std::size_t>(j) * set.planeFloats,
                       dx - first / shifts,
                       j == 0 ? 0 : delayOf(turn[j - 1].delay, turn[j - 1].dy, dy)};
        }
        return planes;
    };
    const auto firstLevelsOf = [&](const TurnPlane* turn, int from, int end, bool counting, bool shrinking,
                                   bool streaming) {
        const int dx = turn[0].dx;
        return FirstLevelsOfTurn<Sample>(
            turn, from, end, stride, width, height,
            {source, to.stride, width, height, dx, counting, low, high, parameters, set},
            {source, to.stride, width, height, dx + 1, false, low, high, parameters, set}, buffers, parameters, set,
            shrinking, streaming);
    };
    // A turn analysed on its own writes rows that no step has just read, so
    // that a large plane's are streamed; one that follows the turn before
    // writes rows that turn has just read, still in cache, and is not
    // (streamed, the 4K average of 2 x 2 shifts took about 9 % longer).
    const auto analyzeTurn = [&](const TurnPlane* turn, int from, int end, bool counting, bool shrinking) {
        FirstLevelsOfTurn<Sample> levels =
            firstLevelsOf(turn, from, end, counting, shrinking, streamsPlane(stride, turn[0].height));
        takeTurns(turn, from, end, [&](int j, int s) { levels.step(j, s); });
        levels.finish(from, end);
    };
    TurnPlane turn[PLANES_IN_TURN];
    int planes = turnFrom(0, turn);
    if (settings.automaticThreshold) {
        // The threshold is chosen from the unshifted plane's decomposition,
        // before the other planes of its turn need it.
        analyzeTurn(turn, 0, 1, countClipped, false);
        parameters.threshold =
            chooseFromDecomposition(turn[0].plane, stride, width, height, filter, set, threshold8, noise8);
        shrinkPlane(turn[0].plane, stride, width, height, parameters);
        reconstructCoarserLevels(turn[0].plane, stride, width, height, parameters, set.lines);
        analyzeTurn(turn, 1, planes, false, true);
    } else {
        analyzeTurn(turn, 0, planes, false, true);
    }
    if constexpr (!std::is_same_v<Sample, float>) {
        if (offsets == 1) {
            // The only offset's rows are the output: stored as the last level finishes them.
            synthesizeLevelStoring(*to.samples, turn[0].plane, stride, width, height, buffers, parameters.bank,
                                   to.peak, to.destination, to.stride, streamsPlane(stride, height));
            return;
        }
    }
    for (int first = 0; first < offsets; first += PLANES_IN_TURN) {
        // The first plane hands its total on through the ring when the second
        // takes each row at most a step later: the same column offset, the
        // next row offset and no delay (see takeTurns).
        const bool handingOn = planes == 2 && turn[1].dx == turn[0].dx && turn[1].dy == turn[0].dy + 1 &&
                               turn[1].delay == 0;
        ShiftTarget<Sample> sums{&to, set.sum, alignedStride(width), set.sumRing, offsets};
        RowTarget targets[PLANES_IN_TURN];
        for (int j = 0; j < planes; ++j) {
            targets[j] = sums.forOffset(first + j, j, turn[j].dx, turn[j].dy, handingOn, buffers.tempIn);
        }
        const auto synthesize = [&](int j, int s) {
            synthesizeLastLevelSteps(turn[j].plane, stride, width + turn[j].dx, turn[j].height, s, s + 1, parameters,
                                     set.lines, targets[j]);
        };
        TurnPlane next[PLANES_IN_TURN];
        const int nextPlanes = first + PLANES_IN_TURN < offsets ? turnFrom(first + PLANES_IN_TURN, next) : 0;
        const int lag = nextPlanes > 0 ? followingLag(turn, next, nextPlanes) : -1;
        if (lag >= 0) {
            // The next turn's first level is analysed into the rows this one's
            // last level has just read, while they are in cache.
            FirstLevelsOfTurn<Sample> levels = firstLevelsOf(next, 0, nextPlanes, false, true, false);
            const int ticks = std::max(ticksOf(turn, 0, planes), lag + ticksOf(next, 0, nextPlanes));
            for (int t = 0; t < ticks; ++t) {
                stepsAt(turn, 0, planes, t, synthesize);
                stepsAt(next, 0, nextPlanes, t - lag, [&](int j, int s) { levels.step(j, s); });
            }
            levels.finish(0, nextPlanes);
        } else {
            takeTurns(turn, 0, planes, synthesize);
            if (nextPlanes > 0) {
                analyzeTurn(next, 0, nextPlanes, false, true);
            }
        }
        std::copy_n(next, nextPlanes, turn);
        planes = nextPlanes;
    }
}

template <class Sample>
void denoiseShiftedPlaneOf(const PlaneView& plane, int i, const FilterInstance& filter, const ShiftedWorkingSet& set,
                           ChosenThresholds& chosen) {
    const FilterSettings& settings = filter.settings;
    const PlaneDestination<Sample> to{filter.kernels->samples, static_cast<Sample*>(plane.destination),
                                      plane.stride / static_cast<int>(sizeof(Sample)), plane.width, settings.peak,
                                      settings.planeMin[i], settings.planeMax[i]};
    denoiseShiftedPlane(static_cast<const Sample*>(plane.source), to, plane.height, filter, set,
                        chosen.threshold[i], chosen.noise[i]);
}

}  // namespace

const char* denoiseFrameShifted(const FilterInstance& filter, const FrameView& frame, ChosenThresholds& chosen) {
    const FilterSettings& settings = filter.settings;
    ShiftedWorkingSet set;
    if (const char* message = allocateShiftedWorkingSet(settings, frame, set)) {
        releaseShiftedWorkingSet(set);
        return message;
    }
    for (int i = 0; i < frame.numPlanes; ++i) {
        if (!settings.process[i]) {
            continue;
        }
        if (settings.isFloat) {
            denoiseShiftedPlaneOf<float>(frame.planes[i], i, filter, set, chosen);
        } else if (settings.bitsPerSample == 8) {
            denoiseShiftedPlaneOf<std::uint8_t>(frame.planes[i], i, filter, set, chosen);
        } else {
            denoiseShiftedPlaneOf<std::uint16_t>(frame.planes[i], i, filter, set, chosen);
        }
    }
    releaseShiftedWorkingSet(set);
    return nullptr;
}

}  // namespace hushlet
