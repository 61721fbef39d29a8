// hushlet-threshold-sweep [-j N] [--plugin PATH] [--methods LIST] [--percents LIST] [--sigmas LIST]
// [--tiles DIR] [--estimates] [--frames] PHOTO.jpg...: the measurement behind hl.HushletTI's chosen threshold and its
// shifts. Cuts the photographs into tiles, adds Gaussian noise of each standard
// deviation (8-bit steps, fixed seeds) and runs the real filter through the
// embedded host: swept thresholds for the single pass and the 2 x 2 and 4 x 4
// shifted averages, and the filter's own choice with the threshold left out
// (read back from each frame's HushletThreshold and HushletNoise). Prints per
// rule and strength what the shifted averages gain at each tile's best
// threshold, then per grid what the chosen threshold loses against that best
// and the factor on the least-risk threshold that this run suggests: one for
// every noise level, and a table of one for each level, read between the levels'
// median noise estimates as the filter reads its own; with --estimates, only how
// close the noise estimate comes; with --frames, on the whole frames the tiles
// are cut from (the estimate reads a tile's planes whole, a frame's in part). Run
// by hand:
// tools/sweep-auto-threshold.sh fetches the photographs.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "automatic_threshold.h"
#include "byte_input.h"
#include "jpeg_reader.h"
#include "output_file.h"
#include "parallel_denoise.h"
#include "photo_tiles.h"
#include "plugin_location.h"
#include "png_writer.h"
#include "psnr.h"
#include "sample_scene.h"
#include "tool_errors.h"

namespace {

using namespace hushlet::tool;

// Base of the noise seeds. runSweep adds 1000 x sigma and the tile's index, so tile 2 at sigma 5
// gets base + 5002; below 1000 tiles no two noisy tiles share a seed.
constexpr uint64_t SWEEP_SEED = 0x5eed'0009'a070'0001;
// Indexed by the method number that goes to the filter, so the order is fixed: 0 hard, 1 soft, 2
// garrote.
constexpr const char* METHOD_NAMES[] = {"hard", "soft", "garrote"};
constexpr int GRIDS[] = {1, 2, 4};  // shifts along each axis; 1 is the single pass
// Must equal the length of GRIDS. The reports also use grid positions as literals, such as
// gains[2] for 4 x 4, so reordering GRIDS means changing them too.
constexpr int GRID_COUNT = 3;
// What the chosen threshold may lose against the best swept one: at low noise
// the best is harder to hit and matters less.
constexpr int LOW_NOISE_BELOW = 5;
// In dB. Both targets only mark tiles in the report; neither affects what is measured or which
// factor is suggested.
constexpr double TARGET_LOSS = 0.3;
constexpr double LOW_NOISE_TARGET_LOSS = 0.5;
// What the 4 x 4 grid should gain on every tile.
constexpr double LEAST_TILE_GAIN = 0.5;
// Thresholds swept, as multiples of the true sigma: (k + 1) x SWEEP_STEP for
// k below SWEEP_COUNT. The single pass runs every one; a shifted average costs
// its grid's passes each, so it runs every COARSE_EVERY-th, then the steps
// within REFINE_REACH of each tile's best of those.
constexpr double SWEEP_STEP = 0.1;
// Eighty steps of 0.1 reach from 0.1 to 8.0 sigma.
constexpr int SWEEP_COUNT = 80;
// Leaves twenty thresholds for the first round: 0.4, 0.8 and so on up to 8.0 sigma.
constexpr int COARSE_EVERY = 4;
// One less than COARSE_EVERY, so the fine round fills the gaps on both sides of the coarse best up
// to its coarse neighbours: around index 11 it adds 8, 9, 10, 12, 13 and 14.
constexpr int REFINE_REACH = 3;
// Factors tried on the swept curves for the suggestions, in hundredths.
constexpr int SUGGESTION_FIRST = 10;
// Together with the first, factors from 0.10 to 8.00 in steps of 0.01.
constexpr int SUGGESTION_LAST = 800;

struct SweepOptions {
    int threads = 0;
    std::string pluginPath;
    std::vector<int> methods = {2, 0, 1};
    std::vector<double> percents = {85.0, 100.0};
    std::vector<double> sigmas = {2, 3, 5, 10, 20};
    std::string tilesDir;
    bool estimatesOnly = false;
    bool wholeFrames = false;
    std::vector<std::string> photos;
};

struct Rule {
    int method;
    double percent;
};

// The tiles at one noise level.
struct NoisySet {
    // A whole number, as addGaussianNoise takes an int. It is also the unit in which thresholds
    // are swept and reported.
    int sigma = 0;
    std::vector<Picture> pictures;
    std::vector<double> noisyPsnr;
};

// One tile through the filter once: the squared error of each plane against the
// clean tile, summed over its samples, and what the filter chose for each plane.
struct TileRun {
    // Appended in plane order, so that planeErrorAt can pick a plane by its index.
    std::vector<double> planeErrors;
    std::vector<double> thresholds;
    std::vector<double> noise;
};

// A tile's runs at the swept thresholds, by index; unset where not run.
using Curve = std::vector<std::optional<std::vector<double>>>;

// Index 0 is 0.1 sigma, not zero, and index 79 is 8.0 sigma. planeErrorAt holds the inverse of
// this formula, so the two must change together.
double thresholdFactorAt(int k) {
    return (k + 1) * SWEEP_STEP;
}

// Picks 3, 7, 11 up to 79. Taking the last remainder rather than 0 puts the highest threshold into
// the coarse round.
bool isCoarse(int k) {
    return k % COARSE_EVERY == COARSE_EVERY - 1;
}

double targetLoss(int sigma) {
    return sigma < LOW_NOISE_BELOW ? LOW_NOISE_TARGET_LOSS : TARGET_LOSS;
}

// An empty list would give 0 / 0, so the callers need at least one tile.
double mean(const std::vector<double>& values) {
    double sum = 0;
    for (const double value : values)
        sum += value;
    return sum / static_cast<double>(values.size());
}

// Taken by value, since sorting would otherwise disturb the caller's tile order. An even count
// gives the upper of the two middle values: 1, 2, 3, 4 gives 3.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Needs at least one value, as does most: on an empty list the end iterator would be dereferenced.
double least(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

double most(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
}

// Equal values give the first of them. The index is used to look up the name of the tile that the
// value belongs to.
size_t indexOfMost(const std::vector<double>& values) {
    return static_cast<size_t>(std::max_element(values.begin(), values.end()) - values.begin());
}

size_t indexOfLeast(const std::vector<double>& values) {
    return static_cast<size_t>(std::min_element(values.begin(), values.end()) - values.begin());
}

// Fills the total in field order: sum, samples, bits. The depth is fixed at 8 because the tiles
// hold 8-bit samples.
double psnrOfErrors(double error, size_t samples) {
    return psnrOf({error, samples, 8});
}

// For one tile the sample count is the same in every run, so the smallest sum is also the highest
// PSNR and bestIndex can compare sums without a logarithm.
double total(const std::vector<double>& planeErrors) {
    double sum = 0;
    for (const double error : planeErrors)
        sum += error;
    return sum;
}

// Tiles of one format and size through the filter with the same arguments, as
// frames of one clip.
void runClip(const std::vector<Picture>& clean, const NoisySet& set, const std::vector<size_t>& tiles,
             const FilterArguments& filter, const SweepOptions& options, std::vector<TileRun*>& runs) {
    // The first tile speaks for the whole list, so the list must not be empty and its tiles must
    // agree in format and size; runTiles groups them that way.
    const Picture& first = set.pictures[tiles.front()];
    ClipShape shape;
    shape.format = first.format;
    shape.width = first.width;
    shape.height = first.height;
    shape.numFrames = static_cast<int>(tiles.size());
    HostSettings settings;
    settings.filter = filter;
    settings.threads = options.threads;
    settings.pluginPath = options.pluginPath;
    // The source callback advances this position itself, so frame n of the clip is the tile
    // tiles[n].
    size_t next = 0;
    ProgressMeter silent(false, std::nullopt);
    denoisePictures(
        shape, 0, settings,
        [&](Picture& picture) {
            if (next == tiles.size())
                return false;
            // Copied and not moved, because the same noisy tile goes through the filter again at
            // other thresholds and for other rules.
            picture = set.pictures[tiles[next++]];
            return true;
        },
        [&](int n, Picture&& picture) {
            // Two kinds of index meet here: n counts frames within this clip, and tiles turns it
            // into an index into clean. runs is already in the clip's order and takes n directly.
            const Picture& reference = clean[tiles[static_cast<size_t>(n)]];
            for (int plane = 0; plane < countPlanes(reference.format); ++plane) {
                SquaredErrorTotal error;
                addPlaneSquaredError(reference, picture, plane, error);
                // Appends, so a TileRun must arrive empty; running a clip twice into the same runs
                // would double the planes.
                runs[static_cast<size_t>(n)]->planeErrors.push_back(error.sum);
            }
        },
        silent,
        [&](int n, const std::vector<double>& thresholds, const std::vector<double>& noise) {
            // Sets just the two fields that the picture callback leaves alone, so it does not
            // matter which of the two comes first for a frame.
            runs[static_cast<size_t>(n)]->thresholds = thresholds;
            runs[static_cast<size_t>(n)]->noise = noise;
        });
}

// Tiles through the filter with the same arguments, a clip for each format
// (gray photographs give gray tiles).
std::vector<TileRun> runTiles(const std::vector<Picture>& clean, const NoisySet& set, const std::vector<size_t>& tiles,
                              const FilterArguments& filter, const SweepOptions& options) {
    // Given its final size at once, because into keeps pointers to the elements and growth would
    // leave them dangling.
    std::vector<TileRun> runs(tiles.size());
    std::vector<bool> done(tiles.size());
    for (size_t i = 0; i < tiles.size(); ++i) {
        // Each round starts at the first tile not yet handled and gathers the later ones like it.
        // Tiles RGB, gray, RGB become the clips {0, 2} and {1}, and i = 2 is skipped.
        if (done[i])
            continue;
        std::vector<size_t> alike;
        std::vector<TileRun*> into;
        for (size_t j = i; j < tiles.size(); ++j) {
            // The clean tile can stand for the noisy one, since noise changes the samples but
            // neither format nor size.
            const Picture& a = clean[tiles[i]];
            const Picture& b = clean[tiles[j]];
            if (!done[j] && a.format == b.format && a.width == b.width && a.height == b.height) {
                done[j] = true;
                alike.push_back(tiles[j]);
                into.push_back(&runs[j]);
            }
        }
        runClip(clean, set, alike, filter, options, into);
    }
    return runs;
}

// One clip to run and where its results go.
struct Job {
    // Not owned: the vector of sets has to outlive the jobs and must not grow while they exist.
    const NoisySet* set;
    std::vector<size_t> tiles;
    FilterArguments filter;
    // In the order of tiles; empty until runJobs has run the job.
    std::vector<TileRun> runs;
};

// The jobs run one after another, and the thread count is handed to the host for each clip.
void runJobs(std::vector<Job>& jobs, const std::vector<Picture>& clean, const SweepOptions& options) {
    for (Job& job : jobs)
        job.runs = runTiles(clean, *job.set, job.tiles, job.filter, options);
}

// Everything measured for one rule and strength, by noise level, grid and tile.
struct RuleRuns {
    Rule rule;
    // An inner Curve has SWEEP_COUNT slots, each either unset or holding one squared error per
    // plane.
    std::vector<std::vector<std::vector<Curve>>> swept;    // [set][grid][tile]
    std::vector<std::vector<std::vector<TileRun>>> chosen;  // [set][grid][tile], the threshold left out
};

// The threshold stays unset, which leaves the choice to the filter; addSweepJobs sets it
// afterwards for a swept run.
FilterArguments argumentsOf(const Rule& rule, int shifts) {
    FilterArguments filter;
    filter.method = rule.method;
    filter.percent = rule.percent;
    filter.shifts = shifts;
    return filter;
}

// Jobs at the thresholds with index k that each of the given tiles needs.
void addSweepJobs(const std::map<int, std::vector<size_t>>& tilesByIndex, const Rule& rule, int shifts,
                  const NoisySet& set, std::vector<Job>& jobs) {
    // The map yields its indices in ascending order. measure walks the same map again to record
    // the places, and that equal order is what pairs jobs[j] with places[j].
    for (const auto& [k, tiles] : tilesByIndex) {
        FilterArguments filter = argumentsOf(rule, shifts);
        // From multiples of sigma to 8-bit steps: index 9 at sigma 20 is 1.0 x 20 = 20.
        filter.threshold = thresholdFactorAt(k) * set.sigma;
        jobs.push_back({&set, tiles, filter, {}});
    }
}

std::vector<size_t> allTiles(size_t count) {
    std::vector<size_t> tiles(count);
    for (size_t i = 0; i < count; ++i)
        tiles[i] = i;
    return tiles;
}

// Where each job's runs go: [rule][set][grid] and the threshold's index, or -1
// for the chosen threshold.
struct JobPlace {
    // Kept in a list parallel to the jobs, so each job pushed needs its place pushed in the same
    // order.
    size_t rule;
    size_t set;
    size_t grid;
    int k;
};

// Moves the results out of the jobs, which are therefore spent afterwards. Slots that no job
// covers keep what an earlier round put there, so the fine round adds to the coarse one.
void storeRuns(std::vector<Job>& jobs, const std::vector<JobPlace>& places, std::vector<RuleRuns>& runs) {
    for (size_t j = 0; j < jobs.size(); ++j) {
        const JobPlace& place = places[j];
        for (size_t i = 0; i < jobs[j].tiles.size(); ++i) {
            const size_t tile = jobs[j].tiles[i];
            if (place.k < 0) {
                // Kept whole, because the reports need the thresholds and the noise as well as the
                // errors.
                runs[place.rule].chosen[place.set][place.grid][tile] = std::move(jobs[j].runs[i]);
            } else {
                // Of a swept run only the errors are kept, as its threshold already follows from
                // k.
                runs[place.rule].swept[place.set][place.grid][tile][static_cast<size_t>(place.k)] =
                    std::move(jobs[j].runs[i].planeErrors);
            }
        }
    }
}

// The best swept index of a curve, among those run.
int bestIndex(const Curve& curve) {
    // Stays -1 when the curve has no run, and the callers index with the result, so each curve
    // must have at least one. On a tie the lower threshold wins.
    int best = -1;
    for (int k = 0; k < SWEEP_COUNT; ++k) {
        if (curve[static_cast<size_t>(k)] &&
            (best < 0 || total(*curve[static_cast<size_t>(k)]) < total(*curve[static_cast<size_t>(best)])))
            best = k;
    }
    return best;
}

// Every slot exists from the start, so that storeRuns can assign by index in whatever order the
// jobs come.
RuleRuns emptyRuns(const Rule& rule, size_t sets, size_t tiles) {
    RuleRuns runs{rule, {}, {}};
    runs.swept.assign(sets, std::vector<std::vector<Curve>>(GRID_COUNT, std::vector<Curve>(tiles, Curve(SWEEP_COUNT))));
    runs.chosen.assign(sets, std::vector<std::vector<TileRun>>(GRID_COUNT, std::vector<TileRun>(tiles)));
    return runs;
}

// The single pass's chosen threshold alone, for the noise estimates.
RuleRuns measureEstimates(const std::vector<Picture>& clean, const std::vector<NoisySet>& sets,
                          const SweepOptions& options) {
    // Garrote at 85 percent.
    const Rule rule{2, 85.0};
    RuleRuns runs = emptyRuns(rule, sets.size(), clean.size());
    // Fills grid 0 alone, which is where printEstimates reads; the other grids and the curves stay
    // empty and must not go to the other reports.
    for (size_t s = 0; s < sets.size(); ++s)
        runs.chosen[s][0] = runTiles(clean, sets[s], allTiles(clean.size()), argumentsOf(rule, 1), options);
    return runs;
}

// Every threshold of the single pass, the coarse ones of the shifted averages and
// the chosen thresholds; then the shifted averages' fine steps around each tile's
// coarse best.
std::vector<RuleRuns> measure(const std::vector<Rule>& rules, const std::vector<Picture>& clean,
                              const std::vector<NoisySet>& sets, const SweepOptions& options) {
    std::vector<RuleRuns> runs;
    // One entry per rule in the order of rules, since a place names its rule by index.
    for (const Rule& rule : rules)
        runs.push_back(emptyRuns(rule, sets.size(), clean.size()));
    std::vector<Job> jobs;
    std::vector<JobPlace> places;
    for (size_t r = 0; r < rules.size(); ++r) {
        for (size_t s = 0; s < sets.size(); ++s) {
            // Per rule and noise level this makes 80 + 20 + 20 swept jobs and one chosen job for
            // each of the three grids, 123 together.
            for (size_t g = 0; g < GRID_COUNT; ++g) {
                std::map<int, std::vector<size_t>> tilesByIndex;
                for (int k = 0; k < SWEEP_COUNT; ++k) {
                    if (GRIDS[g] == 1 || isCoarse(k))
                        tilesByIndex[k] = allTiles(clean.size());
                }
                addSweepJobs(tilesByIndex, rules[r], GRIDS[g], sets[s], jobs);
                for (const auto& entry : tilesByIndex)
                    places.push_back({r, s, g, entry.first});
                // No threshold set here, and pushed after the grid's swept jobs, just as its place
                // with -1 follows theirs.
                jobs.push_back({&sets[s], allTiles(clean.size()), argumentsOf(rules[r], GRIDS[g]), {}});
                places.push_back({r, s, g, -1});
            }
        }
    }
    runJobs(jobs, clean, options);
    // Must come before the fine round is planned: bestIndex below reads the coarse results from
    // runs.
    storeRuns(jobs, places, runs);

    // The first round's jobs are emptied by storeRuns; leaving them in would run them again and
    // break the pairing with the new places.
    jobs.clear();
    places.clear();
    for (size_t r = 0; r < rules.size(); ++r) {
        for (size_t s = 0; s < sets.size(); ++s) {
            // Starts at 1, as the single pass already has every threshold.
            for (size_t g = 1; g < GRID_COUNT; ++g) {
                std::map<int, std::vector<size_t>> tilesByIndex;
                // Tiles whose ranges overlap share a job. With coarse bests 11 and 15, the indices
                // 12, 13 and 14 run both tiles, while 8, 9 and 10 run just the first and 16, 17
                // and 18 just the second.
                for (size_t tile = 0; tile < clean.size(); ++tile) {
                    const int best = bestIndex(runs[r].swept[s][g][tile]);
                    // Cut off at the ends of the sweep: a best at 3 gives 0 to 6, one at 79 gives
                    // 76 to 79.
                    for (int k = std::max(best - REFINE_REACH, 0); k <= std::min(best + REFINE_REACH, SWEEP_COUNT - 1);
                         ++k) {
                        // The coarse steps have been run for each tile in the first round.
                        if (!isCoarse(k))
                            tilesByIndex[k].push_back(tile);
                    }
                }
                addSweepJobs(tilesByIndex, rules[r], GRIDS[g], sets[s], jobs);
                for (const auto& entry : tilesByIndex)
                    places.push_back({r, s, g, entry.first});
            }
        }
    }
    runJobs(jobs, clean, options);
    storeRuns(jobs, places, runs);
    return runs;
}

// A plane's squared error at threshold factor (in sigmas), linear between the
// nearest thresholds run; the ends hold beyond them.
double planeErrorAt(const Curve& curve, size_t plane, double factor) {
    // A fractional sweep index, the inverse of thresholdFactorAt: a factor of 1.0 lands on index
    // 9.
    const double position = factor / SWEEP_STEP - 1;
    int below = -1;
    int above = -1;
    for (int k = 0; k < SWEEP_COUNT; ++k) {
        if (!curve[static_cast<size_t>(k)])
            continue;
        // k rises, so below ends as the last run at or under the position, while above keeps the
        // first run at or over it.
        if (k <= position)
            below = k;
        if (k >= position && above < 0)
            above = k;
    }
    const auto at = [&](int k) { return (*curve[static_cast<size_t>(k)])[plane]; };
    // With one run or more in the curve, at least one of the two is set, so above is valid here.
    if (below < 0)
        return at(above);
    // The second test is for a position exactly on a run, where the division below would be by
    // zero.
    if (above < 0 || above == below)
        return at(below);
    // With runs at 7 and 11 and position 8, along is 0.25: three quarters of the error at 7 and
    // one quarter of that at 11.
    const double along = (position - below) / (above - below);
    return at(below) * (1 - along) + at(above) * along;
}

struct Suggestion {
    double factor = 0;
    // Infinite, so that the first factor with a finite mean loss replaces it.
    double meanLoss = INFINITY;
    double worstLoss = 0;
};

// Tiles' curves with what each plane's threshold is taken from, for the
// suggestions: [tile of every noise level in turn][plane].
struct SuggestionBase {
    std::vector<const Curve*> curves;
    std::vector<std::vector<double>> leastRisks;  // in sigmas
    std::vector<std::vector<double>> noise;       // over sigma
    std::vector<std::vector<double>> noise8;      // the estimate on the 8-bit scale
    std::vector<double> best;
    std::vector<size_t> samples;
};

// What each plane's threshold factorOf(tile, plane) x bases[tile][plane] (in
// sigmas) loses against each tile's best swept threshold, over the given tiles.
template <class FactorOf>
Suggestion lossesAt(const SuggestionBase& base, const std::vector<std::vector<double>>& bases,
                    const std::vector<size_t>& tiles, const FactorOf& factorOf) {
    Suggestion tried{0, 0, 0};
    for (const size_t i : tiles) {
        double error = 0;
        for (size_t plane = 0; plane < bases[i].size(); ++plane)
            error += planeErrorAt(*base.curves[i], plane, factorOf(i, plane) * bases[i][plane]);
        const double loss = base.best[i] - psnrOfErrors(error, base.samples[i]);
        tried.meanLoss += loss / static_cast<double>(tiles.size());
        tried.worstLoss = std::max(tried.worstLoss, loss);
    }
    return tried;
}

// The factor f for which each plane's threshold f x bases[tile][plane] loses
// least PSNR on the mean over the given tiles.
Suggestion suggestFactor(const SuggestionBase& base, const std::vector<std::vector<double>>& bases,
                         const std::vector<size_t>& tiles) {
    Suggestion found;
    for (int hundredths = SUGGESTION_FIRST; hundredths <= SUGGESTION_LAST; ++hundredths) {
        const double factor = hundredths / 100.0;
        Suggestion tried = lossesAt(base, bases, tiles, [&](size_t, size_t) { return factor; });
        tried.factor = factor;
        if (tried.meanLoss < found.meanLoss)
            found = tried;
    }
    return found;
}

// The factor on the least-risk thresholds suggested for each noise level's
// tiles alone (tilesPerLevel of them, the levels in turn), and what they lose
// when each plane's factor is read at its own estimate between the levels'
// median estimates, as the filter reads its table.
struct ByNoiseSuggestion {
    std::vector<double> factors;
    Suggestion losses;
};

ByNoiseSuggestion suggestByNoise(const SuggestionBase& base, const std::vector<double>& levels, size_t tilesPerLevel) {
    ByNoiseSuggestion found;
    for (size_t s = 0; s < levels.size(); ++s) {
        std::vector<size_t> tiles;
        for (size_t tile = 0; tile < tilesPerLevel; ++tile)
            tiles.push_back(s * tilesPerLevel + tile);
        found.factors.push_back(suggestFactor(base, base.leastRisks, tiles).factor);
    }
    found.losses = lossesAt(base, base.leastRisks, allTiles(base.curves.size()), [&](size_t i, size_t plane) {
        return hushlet::factorAtNoise(levels, found.factors, base.noise8[i][plane]);
    });
    return found;
}

std::string gridName(int shifts) {
    return shifts == 1 ? "single pass" : std::to_string(shifts) + "x" + std::to_string(shifts) + " shifts";
}

void printEstimates(const std::vector<RuleRuns>& runs, const std::vector<NoisySet>& sets,
                    const std::vector<PhotoTile>& tiles) {
    std::printf("\nNoise estimate of each plane over the true sigma, over the tiles' planes:\n");
    std::printf("  sigma | mean  | median | least (tile)                     | most (tile)\n");
    for (size_t s = 0; s < sets.size(); ++s) {
        std::vector<double> ratios;
        std::vector<size_t> ofTile;
        for (size_t tile = 0; tile < tiles.size(); ++tile) {
            for (const double noise : runs.front().chosen[s][0][tile].noise) {
                ratios.push_back(noise / sets[s].sigma);
                ofTile.push_back(tile);
            }
        }
        const size_t low = indexOfLeast(ratios);
        const size_t high = indexOfMost(ratios);
        const std::string lowTile = "(" + tiles[ofTile[low]].name + ")";
        std::printf("  %5d | %.3f |  %.3f | %.3f %-26s | %.3f (%s)\n", sets[s].sigma, mean(ratios), median(ratios),
                    ratios[low], lowTile.c_str(), ratios[high], tiles[ofTile[high]].name.c_str());
    }
}

// The PSNR of each tile at its best swept threshold for one grid.
std::vector<double> bestPsnr(const std::vector<Curve>& curves, const std::vector<size_t>& samples) {
    // In tile order, so results for two grids can be subtracted tile by tile.
    std::vector<double> best;
    for (size_t tile = 0; tile < curves.size(); ++tile)
        best.push_back(psnrOfErrors(total(*curves[tile][static_cast<size_t>(bestIndex(curves[tile]))]), samples[tile]));
    return best;
}

struct GainTotals {
    // Grid 0 holds zeros, the single pass against itself; it is there so that the loops can treat
    // the grids alike.
    std::vector<double> gains[GRID_COUNT];
    std::vector<std::string> where;  // of each 4 x 4 gain
};

void printGains(const RuleRuns& runs, const std::vector<NoisySet>& sets, const std::vector<PhotoTile>& tiles,
                const std::vector<size_t>& samples, GainTotals& totals) {
    std::printf("  At each tile's best swept threshold, the shifted averages against the single pass:\n");
    std::printf("  sigma | single dB | 2x2 dB | gain mean (least .. most) | 4x4 dB | gain mean (least .. most) "
                "| 4x4 least gain (tile)\n");
    // Three spans are kept: gains for one noise level's row, all for this rule's last line, and
    // totals across the rules for printSummary.
    std::vector<double> all[GRID_COUNT];
    for (size_t s = 0; s < sets.size(); ++s) {
        std::vector<double> best[GRID_COUNT];
        std::vector<double> gains[GRID_COUNT];
        for (size_t g = 0; g < GRID_COUNT; ++g) {
            // Grid 0 comes first in the loop, so best[0] is complete before another grid is
            // compared with it.
            best[g] = bestPsnr(runs.swept[s][g], samples);
            for (size_t tile = 0; tile < tiles.size(); ++tile) {
                gains[g].push_back(best[g][tile] - best[0][tile]);
                all[g].push_back(gains[g].back());
                totals.gains[g].push_back(gains[g].back());
                // Pushed in step with totals.gains[2], so that printSummary can use one index for
                // both the gain and its description.
                if (g == 2)
                    totals.where.push_back(tiles[tile].name + ", " + METHOD_NAMES[runs.rule.method] + " " +
                                           std::to_string(static_cast<int>(runs.rule.percent)) + ", sigma " +
                                           std::to_string(sets[s].sigma));
            }
        }
        const size_t worst = indexOfLeast(gains[2]);
        std::printf("  %5d | %9.2f | %6.2f | %4.2f (%.2f .. %.2f)%8s | %6.2f | %4.2f (%.2f .. %.2f)%8s | %.2f (%s)\n",
                    sets[s].sigma, mean(best[0]), mean(best[1]), mean(gains[1]), least(gains[1]), most(gains[1]), "",
                    mean(best[2]), mean(gains[2]), least(gains[2]), most(gains[2]), "", gains[2][worst],
                    tiles[worst].name.c_str());
    }
    std::printf("    all |           |        | %4.2f (%.2f .. %.2f)%8s |        | %4.2f (%.2f .. %.2f)\n",
                mean(all[1]), least(all[1]), most(all[1]), "", mean(all[2]), least(all[2]), most(all[2]));
}

struct LossTotals {
    std::vector<double> losses[GRID_COUNT];
};

std::string listed(const std::vector<double>& values) {
    std::string text;
    for (const double value : values) {
        char number[32];
        std::snprintf(number, sizeof number, "%s%.2f", text.empty() ? "" : ", ", value);
        text += number;
    }
    return text;
}

// The filter's factor for the rule and grid: one number where it is the same at
// every measured noise level, else the one at each.
std::string factorsInUse(int method, double percent, int shifts) {
    std::vector<double> factors;
    for (const double noise : hushlet::MEASURED_NOISE_LEVELS)
        factors.push_back(hushlet::measuredThresholdFactor(method, percent, shifts, noise));
    if (std::all_of(factors.begin(), factors.end(), [&](double factor) { return factor == factors.front(); }))
        return listed({factors.front()});
    return listed(factors) + " at the estimated noise " + listed({hushlet::MEASURED_NOISE_LEVELS.begin(),
                                                                  hushlet::MEASURED_NOISE_LEVELS.end()});
}

void printChosen(const RuleRuns& runs, size_t g, const std::vector<NoisySet>& sets,
                 const std::vector<PhotoTile>& tiles, const std::vector<size_t>& samples, LossTotals& totals) {
    const int shifts = GRIDS[g];
    const int method = runs.rule.method;
    const double percent = runs.rule.percent;
    SuggestionBase base;
    std::vector<double> levels;
    for (size_t s = 0; s < sets.size(); ++s) {
        const std::vector<double> tileBest = bestPsnr(runs.swept[s][g], samples);
        std::vector<double> setNoise;
        for (size_t tile = 0; tile < tiles.size(); ++tile) {
            const TileRun& chosen = runs.chosen[s][g][tile];
            base.curves.push_back(&runs.swept[s][g][tile]);
            base.best.push_back(tileBest[tile]);
            base.samples.push_back(samples[tile]);
            base.leastRisks.emplace_back();
            base.noise.emplace_back();
            base.noise8.push_back(chosen.noise);
            for (size_t plane = 0; plane < chosen.thresholds.size(); ++plane) {
                const double factor = hushlet::measuredThresholdFactor(method, percent, shifts, chosen.noise[plane]);
                base.leastRisks.back().push_back(chosen.thresholds[plane] / factor / sets[s].sigma);
                base.noise.back().push_back(chosen.noise[plane] / sets[s].sigma);
                setNoise.push_back(chosen.noise[plane]);
            }
        }
        levels.push_back(median(setNoise));
    }
    const std::vector<size_t> every = allTiles(base.curves.size());
    const Suggestion fixed = suggestFactor(base, base.noise, every);
    const Suggestion calibration = suggestFactor(base, base.leastRisks, every);
    const ByNoiseSuggestion byNoise = suggestByNoise(base, levels, tiles.size());
    std::printf("  %s: a fixed factor of the noise estimate would do best at %.2f: mean loss %.3f dB, worst %.3f dB\n",
                gridName(shifts).c_str(), fixed.factor, fixed.meanLoss, fixed.worstLoss);
    std::printf("  auto = the threshold of least estimated risk x %s; this run suggests x %.2f "
                "(mean loss %.3f dB, worst %.3f dB)\n",
                factorsInUse(method, percent, shifts).c_str(), calibration.factor, calibration.meanLoss,
                calibration.worstLoss);
    std::printf("  or by the estimated noise %s: x %s (mean loss %.3f dB, worst %.3f dB)\n", listed(levels).c_str(),
                listed(byNoise.factors).c_str(), byNoise.losses.meanLoss, byNoise.losses.worstLoss);
    std::printf("  sigma | noisy dB | best t/sigma, median (least .. most) | best dB | auto t/sigma | auto dB "
                "| loss mean | over target | loss worst (tile)\n");
    std::vector<std::string> overTarget;
    for (size_t s = 0; s < sets.size(); ++s) {
        const NoisySet& set = sets[s];
        const std::vector<double> tileBest = bestPsnr(runs.swept[s][g], samples);
        std::vector<double> bestFactors;
        std::vector<double> autoFactors;
        std::vector<double> autoPsnr;
        std::vector<double> losses;
        for (size_t tile = 0; tile < tiles.size(); ++tile) {
            const TileRun& chosen = runs.chosen[s][g][tile];
            bestFactors.push_back(thresholdFactorAt(bestIndex(runs.swept[s][g][tile])));
            autoFactors.push_back(mean(chosen.thresholds) / set.sigma);
            autoPsnr.push_back(psnrOfErrors(total(chosen.planeErrors), samples[tile]));
            losses.push_back(tileBest[tile] - autoPsnr.back());
            totals.losses[g].push_back(losses.back());
        }
        const size_t worst = indexOfMost(losses);
        const auto over = std::count_if(losses.begin(), losses.end(),
                                        [&](double loss) { return loss > targetLoss(set.sigma); });
        std::printf("  %5d | %8.2f | %4.1f (%.1f .. %.1f)%18s | %7.2f | %12.2f | %7.2f | %9.3f | %5td/%zu (%.1f) "
                    "| %10.3f (%s)\n",
                    set.sigma, mean(set.noisyPsnr), median(bestFactors), least(bestFactors), most(bestFactors), "",
                    mean(tileBest), mean(autoFactors), mean(autoPsnr), mean(losses), over, tiles.size(),
                    targetLoss(set.sigma), losses[worst], tiles[worst].name.c_str());
        std::string names;
        std::string worse;
        for (size_t tile = 0; tile < tiles.size(); ++tile) {
            if (losses[tile] > targetLoss(set.sigma))
                names += (names.empty() ? "" : ", ") + tiles[tile].name;
            if (autoPsnr[tile] < set.noisyPsnr[tile])
                worse += (worse.empty() ? "" : ", ") + tiles[tile].name +
                         (tileBest[tile] < set.noisyPsnr[tile] ? " (so is the best)" : "");
        }
        if (!worse.empty())
            overTarget.push_back("  worse than the noisy tile at sigma " + std::to_string(set.sigma) + ": " + worse);
        if (!names.empty()) {
            char line[64];
            std::snprintf(line, sizeof line, "  over %.1f dB at sigma %d: ", targetLoss(set.sigma), set.sigma);
            overTarget.push_back(line + names);
        }
    }
    for (const std::string& line : overTarget)
        std::printf("%s\n", line.c_str());
}

// How far the coarse-then-fine search of the shifted averages falls short,
// tried on the single pass's full sweeps.
void printSearchCheck(const std::vector<RuleRuns>& runs, const std::vector<size_t>& samples) {
    int found = 0;
    int curves = 0;
    double worst = 0;
    for (const RuleRuns& rule : runs) {
        for (const std::vector<std::vector<Curve>>& set : rule.swept) {
            for (size_t tile = 0; tile < set[0].size(); ++tile) {
                // The single pass has every threshold, so its curve serves as the truth on which
                // the shortened search is replayed.
                const Curve& full = set[0][tile];
                // Starts unset and receives just the entries that the search would have run, so
                // bestIndex sees no more than measure would.
                Curve coarse(SWEEP_COUNT);
                for (int k = 0; k < SWEEP_COUNT; ++k) {
                    if (isCoarse(k))
                        coarse[static_cast<size_t>(k)] = full[static_cast<size_t>(k)];
                }
                const int start = bestIndex(coarse);
                // The same reach and the same cut-off as the fine round in measure; a change there
                // has to be made here too, or the check describes another search.
                for (int k = std::max(start - REFINE_REACH, 0); k <= std::min(start + REFINE_REACH, SWEEP_COUNT - 1);
                     ++k)
                    coarse[static_cast<size_t>(k)] = full[static_cast<size_t>(k)];
                const int searched = bestIndex(coarse);
                const int best = bestIndex(full);
                ++curves;
                // Counts exact hits only. A miss can still be close, which is what worst measures
                // in dB.
                found += searched == best;
                worst = std::max(worst, psnrOfErrors(total(*full[static_cast<size_t>(best)]), samples[tile]) -
                                            psnrOfErrors(total(*full[static_cast<size_t>(searched)]), samples[tile]));
            }
        }
    }
    std::printf("\nThe single pass is swept every %.1f sigma from %.1f to %.1f sigma; the shifted averages every "
                "%.1f sigma, then every %.1f sigma within %.1f sigma of each tile's best. On the single pass's sweeps "
                "that search finds the best of %d of %d tiles, and falls short by at most %.3f dB.\n",
                SWEEP_STEP, thresholdFactorAt(0), thresholdFactorAt(SWEEP_COUNT - 1), COARSE_EVERY * SWEEP_STEP,
                SWEEP_STEP, REFINE_REACH * SWEEP_STEP, found, curves, worst);
}

void printSummary(const GainTotals& gains, const LossTotals& losses) {
    std::printf("\nOver every rule, strength, noise level and tile:\n");
    // Valid for gains.where too, as the two lists were filled together.
    const size_t worst = indexOfLeast(gains.gains[2]);
    std::printf("  2x2 shifts gain %.2f dB on the mean over the single pass at its best (least %.2f)\n",
                mean(gains.gains[1]), least(gains.gains[1]));
    std::printf("  4x4 shifts gain %.2f dB on the mean (least %.2f: %s); under %.1f dB on %td of %zu\n",
                mean(gains.gains[2]), gains.gains[2][worst], gains.where[worst].c_str(), LEAST_TILE_GAIN,
                std::count_if(gains.gains[2].begin(), gains.gains[2].end(),
                              [](double gain) { return gain < LEAST_TILE_GAIN; }),
                gains.gains[2].size());
    for (size_t g = 0; g < GRID_COUNT; ++g)
        std::printf("  auto with the %s loses %.3f dB on the mean against the best swept threshold (most %.3f)\n",
                    gridName(GRIDS[g]).c_str(), mean(losses.losses[g]), most(losses.losses[g]));
}

// The clean tiles through the chosen threshold, for what it costs where there is
// no noise to remove.
void printNoiseless(const std::vector<Rule>& rules, const std::vector<Picture>& clean,
                    const std::vector<PhotoTile>& tiles, const std::vector<size_t>& samples,
                    const SweepOptions& options) {
    // sigma stays 0 and noisyPsnr empty: runTiles reads nothing but the pictures, and no result
    // here is divided by sigma.
    NoisySet set;
    set.pictures = clean;
    std::printf("\nThe tiles without noise through the chosen threshold: the least dB (tile) and the most threshold "
                "chosen\n");
    std::printf("  rule         | single pass                  | 2x2 shifts                   | 4x4 shifts\n");
    for (const Rule& rule : rules) {
        std::printf("  %-7s %3g |", METHOD_NAMES[rule.method], rule.percent);
        for (size_t g = 0; g < GRID_COUNT; ++g) {
            const std::vector<TileRun> runs = runTiles(clean, set, allTiles(clean.size()), argumentsOf(rule, GRIDS[g]),
                                                       options);
            std::vector<double> psnr;
            // The largest threshold over the tiles and their planes, for this rule and grid.
            double threshold = 0;
            for (size_t tile = 0; tile < runs.size(); ++tile) {
                // Infinite for a tile that comes back unchanged.
                psnr.push_back(psnrOfErrors(total(runs[tile].planeErrors), samples[tile]));
                threshold = std::max(threshold, most(runs[tile].thresholds));
            }
            const size_t worst = indexOfLeast(psnr);
            // snprintf cuts off a tile name too long for the cell. The text is built first so that
            // the whole of it can be padded to the column's width.
            char cell[96];
            std::snprintf(cell, sizeof cell, " %4.1f (%s) %.2f", psnr[worst], tiles[worst].name.c_str(), threshold);
            std::printf("%-29s%s", cell, g + 1 < GRID_COUNT ? "|" : "\n");
        }
    }
}

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        items.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos)
            return items;
        start = comma + 1;
    }
}

std::vector<double> parseList(const std::string& text) {
    std::vector<double> values;
    for (const std::string& item : splitList(text))
        values.push_back(std::stod(item));
    return values;
}

// Names among METHOD_NAMES.
std::vector<int> parseMethods(const std::string& text) {
    std::vector<int> methods;
    for (const std::string& name : splitList(text)) {
        const auto found = std::find(std::begin(METHOD_NAMES), std::end(METHOD_NAMES), name);
        if (found == std::end(METHOD_NAMES))
            throw ToolError("unknown method " + name + " (hard, soft or garrote)");
        methods.push_back(static_cast<int>(found - std::begin(METHOD_NAMES)));
    }
    return methods;
}

SweepOptions parseSweepOptions(int argc, char** argv) {
    SweepOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "-j" && hasValue)
            options.threads = std::stoi(argv[++i]);
        else if (arg == "--plugin" && hasValue)
            options.pluginPath = argv[++i];
        else if (arg == "--methods" && hasValue)
            options.methods = parseMethods(argv[++i]);
        else if (arg == "--percents" && hasValue)
            options.percents = parseList(argv[++i]);
        else if (arg == "--sigmas" && hasValue)
            options.sigmas = parseList(argv[++i]);
        else if (arg == "--tiles" && hasValue)
            options.tilesDir = argv[++i];
        else if (arg == "--estimates")
            options.estimatesOnly = true;
        else if (arg == "--frames")
            options.wholeFrames = true;
        else if (arg.starts_with("-"))
            throw ToolError("unknown option " + arg);
        else
            options.photos.push_back(arg);
    }
    if (options.photos.empty())
        throw ToolError("no photographs given");
    if (options.pluginPath.empty())
        options.pluginPath = findInstalledPlugin();
    return options;
}

// A wallpaper's folder says more than its file name.
std::string photoName(const std::string& path) {
    std::string name = path;
    // Cuts the path at the folder: walls/Hills/contents/images/big.jpg becomes walls/Hills, and
    // the next step leaves Hills.
    if (const size_t at = name.find("/contents/images/"); at != std::string::npos)
        name.resize(at);
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so a bare name is kept whole.
    name = name.substr(name.rfind('/') + 1);
    // Ends at the first dot, not the last: a.b.jpg becomes a.
    return name.substr(0, name.find('.'));
}

std::vector<PhotoTile> readTiles(const SweepOptions& options) {
    std::vector<PhotoTile> tiles;
    for (const std::string& path : options.photos) {
        ByteInput input(path);
        std::vector<uint8_t> data;
        input.readInto(data, size_t{1} << 30);
        const Picture photo = readJpeg(data, path).picture;
        for (PhotoTile& tile : options.wholeFrames ? photoFrames(photo, photoName(path))
                                                   : cutPhotoTiles(photo, photoName(path)))
            tiles.push_back(std::move(tile));
    }
    if (!options.tilesDir.empty()) {
        for (size_t i = 0; i < tiles.size(); ++i) {
            OutputFile file(options.tilesDir + "/tile" + std::to_string(i) + ".png");
            const std::vector<uint8_t> png = encodePng({tiles[i].picture, {}, {}});
            file.write(png.data(), png.size());
            file.commit();
        }
    }
    return tiles;
}

void runSweep(const SweepOptions& options) {
    const auto start = std::chrono::steady_clock::now();
    const std::vector<PhotoTile> tiles = readTiles(options);
    if (options.wholeFrames)
        std::printf("%zu whole frames", tiles.size());
    else
        std::printf("%zu tiles of %d x %d", tiles.size(), TILE_SIDE, TILE_SIDE);
    std::printf(" from %zu photographs, every plane denoised, PSNR over every plane:\n", options.photos.size());
    for (size_t i = 0; i < tiles.size(); ++i)
        std::printf("  tile%zu: %s%s\n", i, tiles[i].name.c_str(),
                    tiles[i].picture.format.family == ColorFamily::GRAY ? " (gray)" : "");
    std::fflush(stdout);

    std::vector<Picture> clean;
    for (const PhotoTile& tile : tiles)
        clean.push_back(tile.picture);
    std::vector<size_t> samples;
    for (const Picture& picture : clean)
        samples.push_back(picture.samples.size());
    std::vector<NoisySet> sets;
    for (const double sigma : options.sigmas) {
        NoisySet set;
        set.sigma = static_cast<int>(sigma);
        for (size_t i = 0; i < tiles.size(); ++i) {
            Picture noisy = tiles[i].picture;
            addGaussianNoise(noisy, set.sigma, SWEEP_SEED + 1000 * static_cast<uint64_t>(set.sigma) + i);
            SquaredErrorTotal error;
            addSquaredError(tiles[i].picture, noisy, error);
            set.noisyPsnr.push_back(psnrOf(error));
            set.pictures.push_back(std::move(noisy));
        }
        sets.push_back(std::move(set));
    }
    std::vector<Rule> rules;
    for (const double percent : options.percents) {
        for (const int method : options.methods)
            rules.push_back({method, percent});
    }
    if (options.estimatesOnly) {
        printEstimates({measureEstimates(clean, sets, options)}, sets, tiles);
        return;
    }
    const std::vector<RuleRuns> runs = measure(rules, clean, sets, options);

    printEstimates(runs, sets, tiles);
    GainTotals gains;
    LossTotals losses;
    for (const RuleRuns& rule : runs) {
        std::printf("\n%s at %g percent\n", METHOD_NAMES[rule.rule.method], rule.rule.percent);
        printGains(rule, sets, tiles, samples, gains);
        for (size_t g = 0; g < GRID_COUNT; ++g)
            printChosen(rule, g, sets, tiles, samples, losses);
    }
    printNoiseless(rules, clean, tiles, samples, options);
    printSearchCheck(runs, samples);
    printSummary(gains, losses);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("\n%.0f seconds\n", seconds);
}

}  // namespace

int main(int argc, char** argv) {
    // Catches std::exception and not just ToolError, because stoi and stod throw standard
    // exceptions on text that is no number.
    try {
        runSweep(parseSweepOptions(argc, argv));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "hushlet-threshold-sweep: %s\n", error.what());
        return 1;
    }
    return 0;
}
