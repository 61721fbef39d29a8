// hushlet-threshold-sweep [-j N] [--plugin PATH] [--percents LIST] [--tiles DIR]
// PHOTO.jpg...: the measurement behind --threshold auto. Cuts the photographs
// into tiles, adds Gaussian noise of standard deviation 5, 10 and 20 (8-bit
// steps, fixed seeds), runs the filter through the embedded host over a sweep of
// thresholds for each rule and strength, and prints per noise level the best
// threshold and PSNR beside what auto gives; then the factor on the least-risk
// threshold that this run suggests, and what the best fixed multiple of the
// noise estimate would lose instead. Run by hand: tools/sweep-auto-threshold.sh
// fetches the photographs.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "auto_threshold.h"
#include "byte_input.h"
#include "jpeg_reader.h"
#include "noise_estimate.h"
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

constexpr int SIGMAS[] = {5, 10, 20};
// runSweep adds 1000 × sigma and the tile's index to this base. Noise levels thus get different
// seeds for the same tile, and below 5000 tiles no seed is used twice.
constexpr uint64_t SWEEP_SEED = 0x5eed'0009'a070'0001;
// Indexed by the filter's method number, as is TARGET_LOSS, so the order of both must follow that
// numbering.
constexpr const char* METHOD_NAMES[] = {"hard", "soft", "garrote"};
// What auto may lose against the best swept threshold, by method.
constexpr double TARGET_LOSS[] = {0.5, 0.5, 0.3};
// Thresholds swept, as multiples of the true sigma.
constexpr double SWEEP_FIRST = 0.1;
constexpr double SWEEP_STEP = 0.1;
// The last step is 0.1 + 79 × 0.1 = 8.0 times sigma.
constexpr int SWEEP_COUNT = 80;
// Factors tried on the swept curves for the suggestions, in hundredths.
constexpr int SUGGESTION_FIRST = 10;
// 0.10 to 8.00 in steps of 0.01. Counting in whole hundredths keeps rounding errors from adding up
// along the way.
constexpr int SUGGESTION_LAST = 800;

// What the command line sets. An empty tilesDir means that the tiles are not written out.
struct SweepOptions {
    int threads = 0;
    std::string pluginPath;
    std::vector<double> percents = {85.0, 100.0};
    std::string tilesDir;
    std::vector<std::string> photos;
};

// The tiles at one noise level.
struct NoisySet {
    // The vectors below run parallel: entry i of each belongs to tile i.
    int sigma = 0;
    std::vector<Picture> pictures;
    std::vector<std::vector<double>> planeSigmas;  // the estimate of each plane of each tile
    std::vector<double> estimates;                 // of each tile, as auto reports it
    std::vector<double> noisyPsnr;
};

// The mean is taken over the samples of all planes together, not as an average of one PSNR per
// plane.
double psnrAgainst(const Picture& clean, const Picture& test) {
    SquaredErrorTotal total;
    addSquaredError(clean, test, total);
    return psnrOf(total);
}

// The PSNR of each picture denoised with the same arguments, all as frames of one clip.
std::vector<double> denoisedPsnr(const std::vector<Picture>& clean, const std::vector<Picture>& noisy,
                                 const FilterArguments& filter, const SweepOptions& options) {
    // The first picture speaks for the whole clip, so the list must not be empty and its pictures
    // must share format and size.
    ClipShape shape;
    shape.format = noisy.front().format;
    shape.width = noisy.front().width;
    shape.height = noisy.front().height;
    shape.numFrames = static_cast<int>(noisy.size());
    HostSettings settings;
    settings.filter = filter;
    settings.threads = options.threads;
    settings.pluginPath = options.pluginPath;
    size_t next = 0;
    std::vector<double> psnr(noisy.size());
    ProgressMeter silent(false, std::nullopt);
    denoisePictures(
        shape, 0, settings,
        [&](Picture& picture) {
            if (next == noisy.size())
                return false;
            // Copied, not moved: the same noisy pictures are run again at the next threshold.
            picture = noisy[next++];
            return true;
        },
        [&](int n, Picture&& picture) {
            // Stored under the frame number, so the result does not depend on the order of
            // delivery. Frame n has to be compared with clean picture n, which holds because the
            // source hands pictures out in list order.
            psnr[static_cast<size_t>(n)] = psnrAgainst(clean[static_cast<size_t>(n)], picture);
        },
        silent);
    return psnr;
}

// An empty list gives 0 / 0, not a number; least, most and median below need at least one value
// too.
double mean(const std::vector<double>& values) {
    double sum = 0;
    for (const double value : values)
        sum += value;
    return sum / static_cast<double>(values.size());
}

// Sorts its own copy. With an even count it takes the upper of the two middle values.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double least(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

double most(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
}

// One tile at one noise level: its PSNR at each swept threshold, and the best.
struct TileCurve {
    // The true noise level, which turns a threshold into a place on the curve.
    int sigma;
    std::vector<double> psnr;
    double best;
};

// Linear between the swept thresholds.
double psnrAt(const TileCurve& curve, double threshold) {
    // Turns the threshold into a fractional index. At sigma 10, a threshold of 12.5 is 1.25 sigma
    // and gives (1.25 - 0.1) / 0.1 = 11.5, halfway between the points at 1.2 and 1.3. Thresholds
    // outside the sweep take the value at its nearer end.
    const double position = std::clamp((threshold / curve.sigma - SWEEP_FIRST) / SWEEP_STEP, 0.0, SWEEP_COUNT - 1.0);
    // Capped so that below + 1 stays inside the curve: at the last position, 79, below is 78 and
    // along is 1, which yields point 79 itself.
    const int below = std::min(static_cast<int>(position), SWEEP_COUNT - 2);
    const double along = position - below;
    return curve.psnr[static_cast<size_t>(below)] * (1 - along) + curve.psnr[static_cast<size_t>(below + 1)] * along;
}

struct Suggestion {
    double factor = 0;
    // Starts at infinity so that the first factor tried replaces it.
    double meanLoss = INFINITY;
    double worstLoss = 0;
};

// The factor f for which thresholds f × bases[i] lose least PSNR against each
// curve's best, on the mean over all the curves.
Suggestion suggestFactor(const std::vector<TileCurve>& curves, const std::vector<double>& bases) {
    // An exhaustive search over the stored curves, with no further filter runs. bases must run
    // parallel to curves.
    Suggestion best;
    for (int hundredths = SUGGESTION_FIRST; hundredths <= SUGGESTION_LAST; ++hundredths) {
        Suggestion tried{hundredths / 100.0, 0, 0};
        for (size_t i = 0; i < curves.size(); ++i) {
            // Apart from rounding, this is never negative: a value interpolated between swept
            // points cannot exceed the best of them.
            const double loss = curves[i].best - psnrAt(curves[i], tried.factor * bases[i]);
            tried.meanLoss += loss / static_cast<double>(curves.size());
            tried.worstLoss = std::max(tried.worstLoss, loss);
        }
        // The strict comparison keeps the smallest factor among equals.
        if (tried.meanLoss < best.meanLoss)
            best = tried;
    }
    return best;
}

void printEstimates(const std::vector<NoisySet>& sets) {
    std::printf("\nNoise estimate over the true sigma, mean (least .. most) over the tiles:\n");
    std::printf("  sigma | median of the planes (reported) | any single plane\n");
    for (const NoisySet& set : sets) {
        std::vector<double> reported;
        std::vector<double> single;
        for (size_t i = 0; i < set.estimates.size(); ++i) {
            // A ratio of 1 is a perfect estimate; 9.5 for a true sigma of 10 gives 0.95.
            reported.push_back(set.estimates[i] / set.sigma);
            for (const double plane : set.planeSigmas[i])
                single.push_back(plane / set.sigma);
        }
        // The empty string printed with %13s is padding that lines the column up with its heading.
        std::printf("  %5d | %.3f (%.3f .. %.3f)%13s | %.3f (%.3f .. %.3f)\n", set.sigma, mean(reported),
                    least(reported), most(reported), "", mean(single), least(single), most(single));
    }
}

// Works in two passes. The first fills the curve of each tile at each noise level and records what
// auto picks there; the second runs auto's own threshold and prints how far it falls short.
// Between them, the two factor suggestions are worked out from the finished curves.
void sweepRule(int method, double percent, const std::vector<PhotoTile>& tiles, const std::vector<NoisySet>& sets,
               const SweepOptions& options) {
    std::vector<Picture> clean;
    for (const PhotoTile& tile : tiles)
        clean.push_back(tile.picture);
    FilterArguments filter;
    filter.method = method;
    filter.percent = percent;
    std::vector<TileCurve> curves;  // set after set, tile after tile
    std::vector<double> estimates;
    std::vector<AutoThreshold> autos;
    for (const NoisySet& set : sets) {
        // Where this noise level's curves begin. With 12 tiles, tile 3 of the second level is
        // curve 12 + 3 = 15.
        const size_t first = curves.size();
        for (size_t tile = 0; tile < tiles.size(); ++tile)
            curves.push_back({set.sigma, std::vector<double>(SWEEP_COUNT), 0});
        for (int k = 0; k < SWEEP_COUNT; ++k) {
            // At sigma 20, k = 9 gives (0.1 + 0.9) × 20 = 20.
            filter.threshold = (SWEEP_FIRST + k * SWEEP_STEP) * set.sigma;
            // All tiles share one threshold here, so a single run over one clip serves them all.
            const std::vector<double> psnr = denoisedPsnr(clean, set.pictures, filter, options);
            for (size_t tile = 0; tile < tiles.size(); ++tile)
                curves[first + tile].psnr[static_cast<size_t>(k)] = psnr[tile];
        }
        FilterArguments automatic = filter;
        // The copy still carries the last swept threshold, which has to go before auto is asked
        // for.
        automatic.threshold.reset();
        automatic.autoThresholdScale = 1.0;
        for (size_t tile = 0; tile < tiles.size(); ++tile) {
            TileCurve& curve = curves[first + tile];
            // Has to wait until all the steps are filled in, as unfilled ones are still zero.
            curve.best = most(curve.psnr);
            estimates.push_back(set.estimates[tile]);
            // Pushed in the same order as the curves and estimates, so that one index finds all
            // three.
            autos.push_back(chooseAutoThreshold(set.pictures[tile], automatic));
        }
    }
    std::vector<double> leastRisks;
    for (const AutoThreshold& chosen : autos)
        leastRisks.push_back(chosen.leastRisk);
    // Same curves, two bases: the noise estimate shows what a plain multiple of it could reach,
    // the least-risk threshold what factor auto should use.
    const Suggestion fixed = suggestFactor(curves, estimates);
    const Suggestion calibration = suggestFactor(curves, leastRisks);
    std::printf("\n%s at %g percent\n", METHOD_NAMES[method], percent);
    std::printf("  A fixed factor of the noise estimate would do best at %.2f: mean loss %.3f dB, worst %.3f dB\n",
                fixed.factor, fixed.meanLoss, fixed.worstLoss);
    std::printf("  auto = the threshold of least estimated risk x %.2f; this run suggests x %.2f "
                "(mean loss %.3f dB, worst %.3f dB)\n",
                autoThresholdFactor(method, percent), calibration.factor, calibration.meanLoss, calibration.worstLoss);
    std::printf("  sigma | noisy dB | best t/sigma, median (least .. most) | best dB | auto t/sigma | auto dB "
                "| loss mean | over %.1f | loss worst (tile)\n", TARGET_LOSS[method]);
    std::vector<std::string> overTarget;  // by noise level, the tiles' names
    for (size_t s = 0; s < sets.size(); ++s) {
        const NoisySet& set = sets[s];
        std::vector<double> bestFactors;
        std::vector<double> bestPsnr;
        std::vector<double> autoFactors;
        std::vector<double> autoPsnr;
        std::vector<double> losses;
        for (size_t tile = 0; tile < tiles.size(); ++tile) {
            // Curves lie set after set, so the tile's index is offset by the sets before it.
            const TileCurve& curve = curves[s * tiles.size() + tile];
            // The first maximum counts, so of equally good thresholds the smallest is reported.
            const size_t best = static_cast<size_t>(std::max_element(curve.psnr.begin(), curve.psnr.end()) -
                                                    curve.psnr.begin());
            bestFactors.push_back(SWEEP_FIRST + static_cast<double>(best) * SWEEP_STEP);
            bestPsnr.push_back(curve.best);
            // Run with the threshold exactly as the tool passes it.
            FilterArguments automatic = filter;
            // The sweep left its last threshold in the copied arguments; this replaces it.
            automatic.threshold = autos[s * tiles.size() + tile].threshold;
            autoFactors.push_back(*automatic.threshold / set.sigma);
            // Each tile has its own automatic threshold, so it needs a run of its own, as a clip
            // of one frame.
            autoPsnr.push_back(denoisedPsnr({clean[tile]}, {set.pictures[tile]}, automatic, options).front());
            // Can be slightly negative: auto's threshold may fall between two swept steps and beat
            // both.
            losses.push_back(curve.best - autoPsnr.back());
        }
        const size_t worst = static_cast<size_t>(std::max_element(losses.begin(), losses.end()) - losses.begin());
        // A loss of exactly the target does not count as over; the list of names below uses the
        // same comparison.
        const auto over =
            std::count_if(losses.begin(), losses.end(), [&](double loss) { return loss > TARGET_LOSS[method]; });
        std::printf("  %5d | %8.2f | %4.1f (%.1f .. %.1f)%18s | %7.2f | %12.2f | %7.2f | %9.3f | %5td/%zu "
                    "| %10.3f (%s)\n",
                    set.sigma, mean(set.noisyPsnr), median(bestFactors), least(bestFactors), most(bestFactors), "",
                    mean(bestPsnr), mean(autoFactors), mean(autoPsnr), mean(losses), over, tiles.size(),
                    losses[worst], tiles[worst].name.c_str());
        // Added even when no tile is over, so that entry s keeps belonging to noise level s.
        overTarget.emplace_back();
        for (size_t tile = 0; tile < tiles.size(); ++tile) {
            if (losses[tile] > TARGET_LOSS[method])
                overTarget.back() += (overTarget.back().empty() ? "" : ", ") + tiles[tile].name;
        }
    }
    for (size_t s = 0; s < sets.size(); ++s) {
        if (!overTarget[s].empty())
            std::printf("  over %.1f dB at sigma %d: %s\n", TARGET_LOSS[method], sets[s].sigma, overTarget[s].c_str());
    }
    // Shows each finished rule at once even when the output goes to a file or a pipe, where it
    // would otherwise sit in the buffer.
    std::fflush(stdout);
}

std::vector<double> parsePercents(const std::string& text) {
    std::vector<double> percents;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        // In 85,100 the comma is at 2, so the first piece is 85 and start becomes 3. With no
        // further comma the count is huge and substr stops at the end, giving 100. An empty piece
        // makes std::stod throw.
        percents.push_back(std::stod(text.substr(start, comma - start)));
        if (comma == std::string::npos)
            return percents;
        start = comma + 1;
    }
}

SweepOptions parseSweepOptions(int argc, char** argv) {
    SweepOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but comes last fails its own test and ends up as an unknown
        // option.
        const bool hasValue = i + 1 < argc;
        if (arg == "-j" && hasValue)
            options.threads = std::stoi(argv[++i]);
        else if (arg == "--plugin" && hasValue)
            options.pluginPath = argv[++i];
        else if (arg == "--percents" && hasValue)
            options.percents = parsePercents(argv[++i]);
        else if (arg == "--tiles" && hasValue)
            options.tilesDir = argv[++i];
        else if (arg.starts_with("-"))
            throw ToolError("unknown option " + arg);
        else
            options.photos.push_back(arg);
    }
    if (options.photos.empty())
        throw ToolError("no photographs given");
    // Looked up only when no --plugin was given.
    if (options.pluginPath.empty())
        options.pluginPath = findInstalledPlugin();
    return options;
}

// A wallpaper's folder says more than its file name.
std::string photoName(const std::string& path) {
    std::string name = path;
    // For /a/Hills/contents/images/1920x1080.jpg the name is cut to /a/Hills and ends up as Hills.
    if (const size_t at = name.find("/contents/images/"); at != std::string::npos)
        name.resize(at);
    // Without a slash, rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
    name = name.substr(name.rfind('/') + 1);
    // Cuts at the first dot, not the last: lake.view.jpg becomes lake.
    return name.substr(0, name.find('.'));
}

std::vector<PhotoTile> readTiles(const SweepOptions& options) {
    std::vector<PhotoTile> tiles;
    for (const std::string& path : options.photos) {
        ByteInput input(path);
        std::vector<uint8_t> data;
        input.readInto(data, size_t{1} << 30);
        for (PhotoTile& tile : cutPhotoTiles(readJpeg(data, path).picture, photoName(path)))
            tiles.push_back(std::move(tile));
    }
    if (!options.tilesDir.empty()) {
        for (size_t i = 0; i < tiles.size(); ++i) {
            // The number is the tile's index, the same one that runSweep prints beside its name.
            OutputFile file(options.tilesDir + "/tile" + std::to_string(i) + ".png");
            const std::vector<uint8_t> png = encodePng({tiles[i].picture, {}});
            file.write(png.data(), png.size());
            file.commit();
        }
    }
    return tiles;
}

// Makes the noisy sets once and reuses them for every rule and strength, so that differences
// between the tables come from the rule and not from the noise.
void runSweep(const SweepOptions& options) {
    const auto start = std::chrono::steady_clock::now();
    const std::vector<PhotoTile> tiles = readTiles(options);
    std::printf("%zu tiles of %d x %d from %zu photographs, every plane denoised, PSNR over every plane:\n",
                tiles.size(), TILE_SIDE, TILE_SIDE, options.photos.size());
    for (size_t i = 0; i < tiles.size(); ++i)
        std::printf("  tile%zu: %s\n", i, tiles[i].name.c_str());

    std::vector<NoisySet> sets;
    for (const int sigma : SIGMAS) {
        NoisySet set;
        set.sigma = sigma;
        for (size_t i = 0; i < tiles.size(); ++i) {
            // A copy, because the clean tile is still needed as the reference.
            Picture noisy = tiles[i].picture;
            // At sigma 10, tile 3 gets the base seed plus 10003.
            addGaussianNoise(noisy, sigma, SWEEP_SEED + 1000 * static_cast<uint64_t>(sigma) + i);
            std::vector<int> planes;
            for (int plane = 0; plane < countPlanes(noisy.format); ++plane)
                planes.push_back(plane);
            set.planeSigmas.push_back(estimatePictureNoise(noisy, planes));
            set.estimates.push_back(combinePlaneNoise(set.planeSigmas.back()));
            set.noisyPsnr.push_back(psnrAgainst(tiles[i].picture, noisy));
            // Moved last, since the estimate and the PSNR above still read it.
            set.pictures.push_back(std::move(noisy));
        }
        sets.push_back(std::move(set));
    }
    printEstimates(sets);
    std::fflush(stdout);
    for (const double percent : options.percents) {
        // The tables come out as garrote, hard, soft.
        for (const int method : {2, 0, 1})
            sweepRule(method, percent, tiles, sets, options);
    }
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("\n%.0f seconds\n", seconds);
}

}  // namespace

// Malformed numbers in the options end here as well, since std::stoi and std::stod throw types
// derived from std::exception.
int main(int argc, char** argv) {
    try {
        runSweep(parseSweepOptions(argc, argv));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "hushlet-threshold-sweep: %s\n", error.what());
        return 1;
    }
    return 0;
}
