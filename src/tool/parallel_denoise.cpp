#include "parallel_denoise.h"

#include <climits>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "host_frames.h"
#include "threshold_report.h"
#include "tool_errors.h"

namespace hushlet::tool {

namespace {

constexpr int FRAMES_IN_FLIGHT_PER_THREAD = 2;
// Beyond the workers' frames, where results can come back out of order: those
// being read and the one being handed on. One worker gives them back in order,
// and then the frame it takes next was read a frame's time before, still in the
// caches, not three frames' time.
constexpr int FRAMES_IN_FLIGHT_OUTSIDE = 2;
// Enough to read a run's first frames, for which every worker waits, side by side
// and to keep up with 4K frames at the single pass; more, on more workers than
// cores, burst ahead at the start and slowed whole runs.
constexpr int WORKERS_PER_READING_THREAD = 2;

struct FrameResult {
    const vs3::VSFrameRef* frame = nullptr;  // the host's, until taken
    std::string error;
};

std::vector<double> floatArray(const vs3::VSAPI* api, const vs3::VSFrameRef* frame, const char* key) {
    const vs3::VSMap* properties = api->getFramePropsRO(frame);
    int error = 0;
    const double* values = api->propGetFloatArray(properties, key, &error);
    // The values are copied out of the frame's property map, so they do not depend on the frame
    // staying alive. A key that cannot be read gives an empty vector.
    return error ? std::vector<double>{} : std::vector<double>(values, values + api->propNumElements(properties, key));
}

// Shared between the reading threads, the host's workers and the calling thread,
// which takes the results.
struct FramesInFlight {
    std::mutex mutex;
    // Apart, so that a result coming back wakes no reading thread and a frame taken
    // does not wake the calling thread, which alone waits for answered.
    std::condition_variable answered;  // a result came, a request was answered or the input ended
    std::condition_variable room;      // a frame was taken, or reading is over
    std::map<int, vs3::VSFrameRef*> inputs;  // read, not yet asked for by the source node
    std::map<int, FrameResult> results;
    vs3::VSNodeRef* output = nullptr;  // the filter's, once the plugin is loaded
    std::vector<int> unasked;          // frames read before that, to be asked for then
    int pending = 0;        // asked for, no answer yet
    int started = 0;        // frames a reading thread took on
    int taken = 0;          // results taken
    int end = INT_MAX;      // no frame from here on: the input ended or failed here
    bool stopping = false;  // the taker failed: read no more
    std::exception_ptr readFault;  // of frame end, when it failed
    const vs3::VSAPI* api = nullptr;

    std::mutex filling;  // one filler call at a time, in frame order
    int nextToFill = 0;  // the frame's number
    bool fillEnded = false;

    // Under mutex: no frame from n on. A fault at n outranks a clean end there,
    // which another reading thread may note first, having found the filling over.
    void endAt(int n, std::exception_ptr fault) {
        if (n > end || (n == end && !fault))
            return;
        end = n;
        readFault = std::move(fault);
        answered.notify_all();
        room.notify_all();
    }
};

void receiveFrame(void* userData, const vs3::VSFrameRef* frame, int n, vs3::VSNodeRef*, const char* errorMessage) {
    auto& flight = *static_cast<FramesInFlight*>(userData);
    FrameResult result;
    result.frame = frame;
    if (!frame)
        result.error = errorMessage ? errorMessage : "the host returned no frame";
    const std::lock_guard lock(flight.mutex);
    flight.results[n] = std::move(result);
    --flight.pending;
    flight.answered.notify_all();
}

// Frame n, the next one, or none after the end of the input.
vs3::VSFrameRef* fillNextFrame(FramesInFlight& flight, const DenoiseGraph& graph, const FrameFiller& fill, int& n) {
    const vs3::VSAPI* api = flight.api;
    // Made before this thread's turn to fill, so that the reading threads take the
    // page faults of new frame memory side by side, not one after another.
    vs3::VSFrameRef* frame = api->newVideoFrame(graph.format(), graph.width(), graph.height(), nullptr, graph.core());
    std::vector<PlaneRows> planes;
    SamplesLeft left;
    {
        const std::lock_guard lock(flight.filling);
        n = flight.nextToFill;
        if (flight.fillEnded) {
            api->freeFrame(frame);
            return nullptr;
        }
        if (!frame) {
            flight.fillEnded = true;
            throw ToolError("the host could not allocate frame " + std::to_string(n));
        }
        planes = writableRows(api, frame);
        bool filled = false;
        try {
            filled = fill(n, planes, left);
        } catch (...) {
            flight.fillEnded = true;
            api->freeFrame(frame);
            throw;
        }
        if (!filled) {
            flight.fillEnded = true;
            api->freeFrame(frame);
            return nullptr;
        }
        ++flight.nextToFill;
    }
    if (left) {
        try {
            left(planes);
        } catch (...) {
            api->freeFrame(frame);
            throw;
        }
    }
    return frame;
}

// Reads frame after frame into new host frames and asks for each, while fewer
// than maxInFlight have been started and not taken; one of the reading threads.
void readFrames(FramesInFlight& flight, const DenoiseGraph& graph, int maxInFlight, const FrameFiller& fill) {
    for (;;) {
        {
            std::unique_lock lock(flight.mutex);
            flight.room.wait(lock, [&] {
                return flight.stopping || flight.end != INT_MAX || flight.started - flight.taken < maxInFlight;
            });
            if (flight.stopping || flight.end != INT_MAX)
                return;
            ++flight.started;
        }
        int n = 0;
        vs3::VSFrameRef* frame = nullptr;
        try {
            frame = fillNextFrame(flight, graph, fill, n);
        } catch (...) {
            const std::lock_guard lock(flight.mutex);
            flight.endAt(n, std::current_exception());
            return;
        }
        {
            const std::lock_guard lock(flight.mutex);
            if (!frame) {
                flight.endAt(n, nullptr);
                return;
            }
            flight.inputs[n] = frame;
            if (!flight.output) {
                flight.unasked.push_back(n);
                continue;
            }
            ++flight.pending;
        }
        flight.api->getFrameAsync(n, flight.output, receiveFrame, &flight);
    }
}

// Frame n's result, or none when the input ended or failed before it.
std::optional<FrameResult> awaitResult(FramesInFlight& flight, int n) {
    std::unique_lock lock(flight.mutex);
    flight.answered.wait(lock, [&] { return flight.results.contains(n) || n >= flight.end; });
    const auto found = flight.results.find(n);
    if (found == flight.results.end())
        return std::nullopt;
    FrameResult result = std::move(found->second);
    flight.results.erase(found);
    return result;
}

}  // namespace

void denoiseFrames(const ClipShape& shape, int firstFrame, const HostSettings& settings, const FrameFiller& fill,
                   const FrameTaker& take, ProgressMeter& progress, const ChoiceTaker& choices) {
    FramesInFlight flight;
    flight.nextToFill = firstFrame;
    const auto produce = [&](int n, std::string* error) -> const vs3::VSFrameRef* {
        const std::lock_guard lock(flight.mutex);
        const auto found = flight.inputs.find(n);
        if (found == flight.inputs.end()) {
            *error = "frame " + std::to_string(n) + " was asked for twice or never read";
            return nullptr;
        }
        const vs3::VSFrameRef* frame = found->second;
        flight.inputs.erase(found);
        return frame;
    };
    DenoiseGraph graph(shape, settings);
    flight.api = graph.api();
    const int workers = graph.threadCount();
    const int maxInFlight = FRAMES_IN_FLIGHT_PER_THREAD * workers + (workers > 1 ? FRAMES_IN_FLIGHT_OUTSIDE : 0);
    ThresholdReport chosen;
    std::vector<std::thread> readers;
    const auto stopAndWait = [&] {
        {
            const std::lock_guard lock(flight.mutex);
            flight.stopping = true;
            flight.room.notify_all();
        }
        for (std::thread& reader : readers)
            reader.join();
        std::unique_lock lock(flight.mutex);
        flight.answered.wait(lock, [&] { return flight.pending == 0; });
        // What a failed run read or got back and nobody took.
        for (const auto& [n, frame] : flight.inputs)
            flight.api->freeFrame(frame);
        for (const auto& [n, result] : flight.results)
            flight.api->freeFrame(result.frame);
        flight.inputs.clear();
        flight.results.clear();
    };
    try {
        const int readerCount = (workers + WORKERS_PER_READING_THREAD - 1) / WORKERS_PER_READING_THREAD;
        for (int i = 0; i < readerCount; ++i)
            readers.emplace_back(readFrames, std::ref(flight), std::cref(graph), maxInFlight, std::cref(fill));
        // The first frames are read while the plugin loads.
        graph.connect(produce);
        std::vector<int> readFirst;
        {
            const std::lock_guard lock(flight.mutex);
            flight.output = graph.output();
            readFirst.swap(flight.unasked);
            flight.pending += static_cast<int>(readFirst.size());
        }
        for (const int n : readFirst)
            flight.api->getFrameAsync(n, flight.output, receiveFrame, &flight);
        for (int index = 0;; ++index) {
            const int n = firstFrame + index;
            std::optional<FrameResult> result = awaitResult(flight, n);
            if (!result)
                break;
            if (!result->error.empty())
                throw ToolError("frame " + std::to_string(n) + ": " + result->error);
            const vs3::VSFrameRef* frame = result->frame;
            try {
                const std::vector<double> thresholds = floatArray(flight.api, frame, "HushletThreshold");
                const std::vector<double> noise = floatArray(flight.api, frame, "HushletNoise");
                chosen.add(thresholds, noise);
                if (choices)
                    choices(n, thresholds, noise);
                take(n, readableRows(flight.api, frame));
            } catch (...) {
                flight.api->freeFrame(frame);
                throw;
            }
            flight.api->freeFrame(frame);
            {
                const std::lock_guard lock(flight.mutex);
                ++flight.taken;
                flight.room.notify_one();
            }
            progress.frameDone();
        }
    } catch (...) {
        stopAndWait();
        throw;
    }
    stopAndWait();
    if (flight.readFault)
        std::rethrow_exception(flight.readFault);
    const std::string report = graph.release();
    if (!report.empty())
        throw ToolError("the host reports faults in the run:\n" + report);
    if (settings.reportThreshold)
        std::fputs(chosen.describe(settings.filter.autoThresholdScale).c_str(), stderr);
}

void denoisePictures(const ClipShape& shape, int firstFrame, const HostSettings& settings, const PictureSource& next,
                     const PictureSink& deliver, ProgressMeter& progress, const ChoiceTaker& choices) {
    Picture picture;
    const FrameFiller fill = [&](int, std::span<const PlaneRows> planes, SamplesLeft&) {
        if (!next(picture))
            return false;
        copyRows(pictureRows(std::as_const(picture)), planes);
        return true;
    };
    const FrameTaker take = [&](int n, std::span<const ConstPlaneRows> planes) {
        Picture result;
        result.format = shape.format;
        result.width = shape.width;
        result.height = shape.height;
        result.samples.resize(pictureBytes(shape.format, shape.width, shape.height));
        copyRows(planes, pictureRows(result));
        deliver(n, std::move(result));
    };
    denoiseFrames(shape, firstFrame, settings, fill, take, progress, choices);
}

}  // namespace hushlet::tool
