// The console report with the comparisons each figure needs, measured in the same
// run: beside every kernel and frame run its speed against the portable run of
// the same case (x_portable), and beside every clip run its frame rate against
// one thread (scaling, and scaling per thread as efficiency).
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
    // By case (the name without its level) and statistic (none for a repetition).
    std::map<std::string, double> portableSeconds_;
    // By clip (the name without its thread count) and statistic.
    std::map<std::string, double> oneThreadRate_;
};

}  // namespace hushlet::bench
