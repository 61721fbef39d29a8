#include "parallel_denoise.h"

#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "auto_threshold.h"
#include "host_frames.h"
#include "tool_errors.h"

namespace hushlet::tool {

namespace {

constexpr int FRAMES_IN_FLIGHT_PER_THREAD = 2;

struct FrameResult {
    Picture picture;
    std::string error;
};

// Shared between the reading and writing thread and the host's workers.
struct FramesInFlight {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<int, Picture> inputs;  // read, not yet asked for by the source node
    std::map<int, FrameResult> results;
    int pending = 0;  // asked for, no answer yet
    const vs3::VSAPI* api = nullptr;
    PictureFormat format;
};

void receiveFrame(void* userData, const vs3::VSFrameRef* frame, int n, vs3::VSNodeRef*, const char* errorMessage) {
    auto& flight = *static_cast<FramesInFlight*>(userData);
    FrameResult result;
    if (frame) {
        result.picture = copyHostFrame(flight.api, frame, flight.format);
        flight.api->freeFrame(frame);
    } else {
        result.error = errorMessage ? errorMessage : "the host returned no frame";
    }
    const std::lock_guard lock(flight.mutex);
    flight.results[n] = std::move(result);
    --flight.pending;
    flight.changed.notify_all();
}

}  // namespace

void denoisePictures(const ClipShape& shape, int firstFrame, const HostSettings& settings, const PictureSource& next,
                     const PictureSink& deliver, ProgressMeter& progress) {
    FramesInFlight flight;
    flight.format = shape.format;
    vs3::VSCore* core = nullptr;
    const vs3::VSFormat* hostFormat = nullptr;
    const auto produce = [&](int n, std::string* error) -> const vs3::VSFrameRef* {
        Picture picture;
        {
            const std::lock_guard lock(flight.mutex);
            const auto found = flight.inputs.find(n);
            if (found == flight.inputs.end()) {
                *error = "frame " + std::to_string(n) + " was asked for twice or never read";
                return nullptr;
            }
            picture = std::move(found->second);
            flight.inputs.erase(found);
        }
        const vs3::VSFrameRef* frame = makeHostFrame(flight.api, core, hostFormat, picture);
        if (!frame)
            *error = "the host could not allocate frame " + std::to_string(n);
        return frame;
    };
    // An automatic threshold comes from the first picture, before the filter is
    // made; it is reported once the filter has taken it.
    HostSettings chosen = settings;
    Picture first;
    bool firstHeld = settings.filter.autoThresholdScale.has_value() && next(first);
    std::optional<AutoThreshold> automatic;
    if (firstHeld) {
        automatic = chooseAutoThreshold(first, settings.filter);
        chosen.filter.threshold = automatic->threshold;
    }
    DenoiseGraph graph(shape, chosen, produce);
    if (automatic)
        std::fputs(describeAutoThreshold(*automatic).c_str(), stderr);
    flight.api = graph.api();
    core = graph.core();
    hostFormat = graph.format();
    const int maxInFlight = FRAMES_IN_FLIGHT_PER_THREAD * graph.threadCount();

    int nextToRead = firstFrame;
    int nextToWrite = firstFrame;
    bool inputEnded = false;
    try {
        for (;;) {
            while (!inputEnded && nextToRead - nextToWrite < maxInFlight) {
                Picture picture;
                if (firstHeld) {
                    picture = std::move(first);
                    firstHeld = false;
                } else if (!next(picture)) {
                    inputEnded = true;
                    break;
                }
                {
                    const std::lock_guard lock(flight.mutex);
                    flight.inputs[nextToRead] = std::move(picture);
                    ++flight.pending;
                }
                flight.api->getFrameAsync(nextToRead, graph.output(), receiveFrame, &flight);
                ++nextToRead;
            }
            if (nextToWrite == nextToRead)
                break;
            FrameResult result;
            {
                std::unique_lock lock(flight.mutex);
                flight.changed.wait(lock, [&] { return flight.results.contains(nextToWrite); });
                result = std::move(flight.results[nextToWrite]);
                flight.results.erase(nextToWrite);
            }
            if (!result.error.empty())
                throw ToolError("frame " + std::to_string(nextToWrite) + ": " + result.error);
            deliver(nextToWrite, std::move(result.picture));
            progress.frameDone();
            ++nextToWrite;
        }
    } catch (...) {
        std::unique_lock lock(flight.mutex);
        flight.changed.wait(lock, [&] { return flight.pending == 0; });
        throw;
    }
    const std::string report = graph.release();
    if (!report.empty())
        throw ToolError("the host reports faults in the run:\n" + report);
}

}  // namespace hushlet::tool
