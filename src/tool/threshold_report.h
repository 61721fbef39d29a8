// What the filter's automatic threshold chose over a run, as the frames report it
// (their HushletThreshold and HushletNoise properties), for the one line the tool
// prints at the end.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace hushlet::tool {

class ThresholdReport {
public:
    // One frame's values, one per selected plane.
    void add(const std::vector<double>& thresholds, const std::vector<double>& noise);

    // With its newline; scale is K of auto:K. Empty when no frame reported.
    std::string describe(std::optional<double> scale) const;

private:
    std::vector<double> thresholds_;
    std::vector<double> noise_;
};

}  // namespace hushlet::tool
