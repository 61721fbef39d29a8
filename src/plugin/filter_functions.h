// The plugin's two filter functions, as creation and the frame callback tell
// them apart: the single pass, and the shifted average with its automatic
// threshold.
#pragma once

namespace hushlet {

struct SinglePass {
    static constexpr const char* NAME = "Hushlet";
    static constexpr bool SHIFTED = false;
};

struct ShiftedAverage {
    static constexpr const char* NAME = "HushletTI";
    static constexpr bool SHIFTED = true;
};

// The frame properties of the shifted average's automatic threshold: one value per
// selected plane, in plane order, on the 8-bit scale.
inline constexpr const char* THRESHOLD_PROPERTY = "HushletThreshold";
inline constexpr const char* NOISE_PROPERTY = "HushletNoise";

}  // namespace hushlet
