#include "ratio_reporter.h"

namespace hushlet::bench {

namespace {

constexpr const char* THREADS_TAG = "/threads:";

}  // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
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
            const std::string clip = name.substr(0, tag) + "|" + statistic;
            const double threads = std::stod(name.substr(tag + std::string(THREADS_TAG).size()));
            const double rate = run.counters["frames/s"].value;
            if (threads == 1.0) {
                oneThreadRate_[clip] = rate;
            }
            if (const auto base = oneThreadRate_.find(clip); base != oneThreadRate_.end() && base->second > 0) {
                run.counters["scaling"] = rate / base->second;
                run.counters["efficiency"] = rate / base->second / threads;
            }
            continue;
        }
        const auto slash = name.rfind('/');
        const std::string caseName = name.substr(0, slash) + "|" + statistic;
        const double seconds = run.GetAdjustedRealTime();
        if (name.substr(slash + 1) == "portable") {
            portableSeconds_[caseName] = seconds;
        }
        if (const auto base = portableSeconds_.find(caseName); base != portableSeconds_.end() && seconds > 0) {
            run.counters["x_portable"] = base->second / seconds;
        }
    }
    ConsoleReporter::ReportRuns(annotated);
}

}  // namespace hushlet::bench
