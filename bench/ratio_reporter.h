// The console report with the comparisons each figure needs, measured in the same
// run: beside every kernel and frame run its speed against the portable run of
// the same case (x_portable), beside every frame run of another variant its time
// over the single pass's at the defaults (x_single), beside every clip and tool
// run its frame rate (and every memory run its bandwidth) against one thread
// (scaling, and scaling per thread as efficiency), beside each clip run with the host's checks its time over the
// run without them (x_checks), and beside each run of the tool's single pass its
// time per frame against the portable pipeline's frame (x_portable).
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace hushlet::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Columns for the counters, no colours: the report is read in logs and files.
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override;

private:
    void annotateClipRun(Run& run, const std::string& name, const std::string& statistic, double rate);

    // By case (the name without its level) and statistic (none for a repetition).
    std::map<std::string, double> portableSeconds_;
    // By format, level and statistic.
    std::map<std::string, double> singlePassSeconds_;
    // By clip (the name without its thread count) and statistic.
    std::map<std::string, double> oneThreadRate_;
    // By clip without its group, with the thread count, and statistic.
    std::map<std::string, double> uncheckedClipRate_;
};

}  // namespace hushlet::bench
