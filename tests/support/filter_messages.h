// The filter's argument messages, as a script sees them: the tests and the fuzzers
// compare against these texts, never against the plugin's own constants.
#pragma once

#include <string>

namespace hushlet_test {

inline constexpr const char* THRESHOLD_MESSAGE = "Hushlet: threshold must be greater than 0.0";
inline constexpr const char* METHOD_MESSAGE = "Hushlet: method must be set to 0, 1 or 2";
inline constexpr const char* NSTEPS_MESSAGE = "Hushlet: nsteps must be greater than or equal to 1";
inline constexpr const char* PERCENT_MESSAGE = "Hushlet: percent must be between 0.0 and 100.0 (inclusive)";
inline constexpr const char* FORMAT_MESSAGE =
    "Hushlet: only constant format 8-16 bits integer and 32 bits float input supported";
inline constexpr const char* RANGE_MESSAGE = "Hushlet: plane index out of range";
inline constexpr const char* TWICE_MESSAGE = "Hushlet: plane specified twice";
inline constexpr const char* WIDTH_MESSAGE = "Hushlet: the plane's width must be greater than 4";
inline constexpr const char* HEIGHT_MESSAGE = "Hushlet: the plane's height must be greater than 4";

// hl.HushletTI's own, and the single pass's messages as it gives them.
inline constexpr const char* SHIFTS_MESSAGE = "HushletTI: shifts must be between 1 and 8 (inclusive)";
inline constexpr const char* FACTOR_MESSAGE = "HushletTI: factor must be greater than 0.0 and finite";
inline constexpr const char* FACTOR_WITHOUT_AUTO_MESSAGE =
    "HushletTI: factor scales the automatic threshold: leave threshold out to use it";
inline std::string shiftedAverageMessage(const std::string& singlePassMessage) {
    return "HushletTI" + singlePassMessage.substr(std::string("Hushlet").size());
}

}  // namespace hushlet_test
