/*
 * Counts finished frames and keeps rewriting one status line on standard error, at most once per
 * PRINT_INTERVAL after the first. The destructor prints the final count, which the interval may
 * have held back, and ends the line; if nothing was printed, it stays silent.
 */
#include "progress_meter.h"

#include <cstdio>

namespace hushlet::tool {

namespace {

constexpr auto PRINT_INTERVAL = std::chrono::milliseconds(200);

}  // namespace

ProgressMeter::ProgressMeter(bool enabled, std::optional<int> totalFrames)
    : enabled_(enabled), total_(totalFrames), start_(std::chrono::steady_clock::now()) {}

ProgressMeter::~ProgressMeter() {
    if (!printed_)
        return;
    print(std::chrono::steady_clock::now());
    std::fputc('\n', stderr);
}

void ProgressMeter::frameDone() {
    ++done_;
    if (!enabled_)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (printed_ && now - lastPrint_ < PRINT_INTERVAL)
        return;
    lastPrint_ = now;
    print(now);
}

void ProgressMeter::print(std::chrono::steady_clock::time_point now) {
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double fps = seconds > 0 ? done_ / seconds : 0;
    // Clears what a longer earlier line left at the end.
    constexpr const char* CLEAR_TO_END = "\033[K";
    // Once more frames are done than announced, only the count and speed are shown. With 50 of 200
    // done at 25 fps, 150 / 25 gives 6 seconds, printed as 0:06.
    if (total_ && *total_ >= done_ && fps > 0) {
        const int left = static_cast<int>((*total_ - done_) / fps + 0.5);
        std::fprintf(stderr, "\rhushlet: %d/%d frames, %.1f fps, %d:%02d left%s", done_, *total_, fps, left / 60,
                     left % 60, CLEAR_TO_END);
    } else {
        std::fprintf(stderr, "\rhushlet: %d frames, %.1f fps%s", done_, fps, CLEAR_TO_END);
    }
    std::fflush(stderr);
    printed_ = true;
}

}  // namespace hushlet::tool
