/*
 * Adds speed ratios to the benchmark results as counters and then lets the console reporter print
 * them. Which runs belong together is read from their names: those with a thread count are
 * compared by rate, the others by time. Baselines are kept in maps from one call to the next, so a
 * baseline has to be reported before the runs measured against it, and the order of registration
 * matters. A run whose baseline has not been seen is printed without that ratio. Keys end in the
 * statistic, which pairs means with means.
 */
#include "ratio_reporter.h"

namespace hushlet::bench {

namespace {

constexpr const char* THREADS_TAG = "/threads:";
constexpr const char* FRAME_GROUP = "frame/";
constexpr const char* SINGLE_PASS_VARIANT = "default";
constexpr const char* CLIP_GROUP = "clip/";
constexpr const char* CHECKED_CLIP_GROUP = "clip-checked/";
constexpr const char* TOOL_GROUP = "tool/";
constexpr const char* TOOL_SINGLE_PASS = "/single/";

}  // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    // The runs arrive as const, so the counters go into a copy.
    std::vector<Run> annotated = runs;
    for (Run& run : annotated) {
        // A repetition is compared with the last repetition of its baseline, a
        // mean or median with the baseline's mean or median; spreads are not.
        const std::string& statistic = run.aggregate_name;
        if (run.error_occurred || statistic == "stddev" || statistic == "cv") {
            continue;
        }
        const std::string& name = run.run_name.function_name;
        if (const auto tag = name.find(THREADS_TAG); tag != std::string::npos) {
            // The group stays in the key, so clip/F/threads:4 gives "clip/F|" and 4, apart from
            // the checked clip's "clip-checked/F|".
            const std::string clip = name.substr(0, tag) + "|" + statistic;
            const double threads = std::stod(name.substr(tag + std::string(THREADS_TAG).size()));
            // Frames of a clip or the tool, bytes of the memory's copies.
            const double rate =
                run.counters.contains("frames/s") ? run.counters["frames/s"].value : run.counters["bytes_per_second"].value;
            // Stored before the lookup, so the one-thread run itself shows a scaling of 1. With 10
            // frames/s on one thread and 30 on four, scaling is 3 and efficiency 0.75.
            if (threads == 1.0) {
                oneThreadRate_[clip] = rate;
            }
            if (const auto base = oneThreadRate_.find(clip); base != oneThreadRate_.end() && base->second > 0) {
                run.counters["scaling"] = rate / base->second;
                run.counters["efficiency"] = rate / base->second / threads;
            }
            annotateClipRun(run, name, statistic, rate);
            continue;
        }
        const auto slash = name.rfind('/');
        const std::string caseName = name.substr(0, slash) + "|" + statistic;
        // This is time per iteration in the run's own time unit, whatever the variable's name; the
        // unit cancels only between runs registered with the same one.
        const double seconds = run.GetAdjustedRealTime();
        if (name.substr(slash + 1) == "portable") {
            portableSeconds_[caseName] = seconds;
        }
        // Above 1 means faster than portable: 12 against 3 gives 4.
        if (const auto base = portableSeconds_.find(caseName); base != portableSeconds_.end() && seconds > 0) {
            run.counters["x_portable"] = base->second / seconds;
        }
        // frame/FORMAT/VARIANT/LEVEL beside frame/FORMAT/default/LEVEL.
        if (name.starts_with(FRAME_GROUP)) {
            // For frame/F/shifts2/portable the variant is shifts2 and the key
            // "frame/F/|portable|", which leaves the variant out so that all variants of a format
            // and level share one baseline.
            const auto variantStart = name.rfind('/', slash - 1) + 1;
            const std::string variant = name.substr(variantStart, slash - variantStart);
            const std::string single =
                name.substr(0, variantStart) + "|" + name.substr(slash + 1) + "|" + statistic;
            if (variant == SINGLE_PASS_VARIANT) {
                singlePassSeconds_[single] = seconds;
            } else if (const auto base = singlePassSeconds_.find(single); base != singlePassSeconds_.end() &&
                                                                          base->second > 0) {
                // The inverse sense of x_portable: above 1 means slower than the single pass.
                run.counters["x_single"] = seconds / base->second;
            }
        }
    }
    ConsoleReporter::ReportRuns(annotated);
}

// Expects a name with a thread count; memory and apart runs match none of the groups and pass
// through unchanged.
void RatioReporter::annotateClipRun(Run& run, const std::string& name, const std::string& statistic, double rate) {
    if (name.starts_with(CLIP_GROUP)) {
        // The key keeps the thread count, as in "F/threads:4|", so checked and unchecked clips are
        // compared at equal threads.
        uncheckedClipRate_[name.substr(std::string(CLIP_GROUP).size()) + "|" + statistic] = rate;
    }
    if (name.starts_with(CHECKED_CLIP_GROUP)) {
        const std::string clip = name.substr(std::string(CHECKED_CLIP_GROUP).size()) + "|" + statistic;
        if (const auto base = uncheckedClipRate_.find(clip); base != uncheckedClipRate_.end() && rate > 0) {
            // The cost of the checks as a factor: 40 frames/s without them and 32 with them give
            // 1.25.
            run.counters["x_checks"] = base->second / rate;
        }
    }
    // tool/FORMAT-Nf/single/threads:T beside frame/FORMAT/default/portable.
    if (name.starts_with(TOOL_GROUP) && name.find(TOOL_SINGLE_PASS) != std::string::npos) {
        const std::size_t start = std::string(TOOL_GROUP).size();
        // For tool/F-8f/single/threads:1 this is "F-8f"; cutting at the last hyphen leaves F, even
        // if the format's name has hyphens itself, and the key becomes "frame/F/default|".
        const std::string clip = name.substr(start, name.find('/', start) - start);
        const std::string portable = std::string(FRAME_GROUP) + clip.substr(0, clip.rfind('-')) + "/" +
                                     SINGLE_PASS_VARIANT + "|" + statistic;
        // A tool run covers many frames, so its time is divided down to one frame: 400 over 8
        // frames is 50, and a portable frame of 200 gives 4. Threads shorten this time too, so the
        // ratio includes their gain.
        const double frameSeconds = run.GetAdjustedRealTime() / run.counters["frames"].value;
        if (const auto base = portableSeconds_.find(portable); base != portableSeconds_.end() && frameSeconds > 0) {
            run.counters["x_portable"] = base->second / frameSeconds;
        }
    }
}

}  // namespace hushlet::bench
