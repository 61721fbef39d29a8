/*
 * Gathers the per-frame thresholds and noise figures in two flat lists, then sums them up in one
 * line. Frames and planes are not kept apart, so each plane of each frame weighs the same in the
 * medians.
 */
#include "threshold_report.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace hushlet::tool {

namespace {

// Takes a copy because nth_element reorders it. An even count gives the upper middle value: 1, 2,
// 3, 4 gives 3. The list must not be empty.
double medianOf(std::vector<double> values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

}  // namespace

void ThresholdReport::add(const std::vector<double>& thresholds, const std::vector<double>& noise) {
    thresholds_.insert(thresholds_.end(), thresholds.begin(), thresholds.end());
    noise_.insert(noise_.end(), noise.begin(), noise.end());
}

std::string ThresholdReport::describe(std::optional<double> scale) const {
    if (thresholds_.empty() || noise_.empty())
        return {};
    std::string option = "auto";
    if (scale && *scale != 1.0) {
        char text[32];
        // Writes the shortest text that reads back as the same number, 1.5 as auto:1.5, and no
        // terminator, hence the end pointer.
        const auto written = std::to_chars(text, text + sizeof text, *scale);
        option += ":" + std::string(text, written.ptr);
    }
    const auto [least, most] = std::minmax_element(thresholds_.begin(), thresholds_.end());
    char line[256];
    std::snprintf(line, sizeof line,
                  "hushlet: threshold %s per frame and plane (8-bit scale): median %.2f, least %.2f, most %.2f; "
                  "noise sigma median %.2f\n",
                  option.c_str(), medianOf(thresholds_), *least, *most, medianOf(noise_));
    return line;
}

}  // namespace hushlet::tool
