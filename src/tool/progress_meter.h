// Progress on standard error, for a person watching a terminal: frames done,
// frames per second and, when the total is known, the time left.
#pragma once

#include <chrono>
#include <optional>

namespace hushlet::tool {

class ProgressMeter {
public:
    // A disabled meter prints nothing.
    ProgressMeter(bool enabled, std::optional<int> totalFrames);
    // Ends the line, so that whatever is printed next starts on its own.
    ~ProgressMeter();
    ProgressMeter(const ProgressMeter&) = delete;
    ProgressMeter& operator=(const ProgressMeter&) = delete;

    void frameDone();

private:
    void print(std::chrono::steady_clock::time_point now);

    bool enabled_;
    std::optional<int> total_;
    int done_ = 0;
    bool printed_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastPrint_;
};

}  // namespace hushlet::tool
