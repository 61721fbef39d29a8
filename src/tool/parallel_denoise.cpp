/*
 * Runs a reading thread, the host's workers and the calling thread over one FramesInFlight,
 * guarded by its mutex and a single condition variable. readFrames fills host frames, files them
 * in inputs and asks the graph for results; the graph gets its inputs through produce, and
 * receiveFrame files the answers under their frame numbers, in whatever order they arrive. The
 * calling thread picks them up in sequence and raises taken, which lets the reader go on. On
 * success and failure alike, the reader is joined and pending requests are awaited before the
 * shared state goes away.
 */
#include "parallel_denoise.h"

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
// Beyond the workers' frames: the one being read and the one being handed on.
constexpr int FRAMES_IN_FLIGHT_OUTSIDE = 2;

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

// Shared between the reading thread, the host's workers and the calling thread,
// which takes the results.
struct FramesInFlight {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<int, vs3::VSFrameRef*> inputs;  // read, not yet asked for by the source node
    std::map<int, FrameResult> results;
    int pending = 0;       // asked for, no answer yet
    int read = 0;          // frames read, counted from the first one
    int taken = 0;         // results taken
    bool inputEnded = false;
    bool stopping = false;  // the taker failed: read no more
    std::exception_ptr readFault;
    const vs3::VSAPI* api = nullptr;
};

// The host's answer to getFrameAsync. A null frame is turned into an error text for the calling
// thread to throw, since an exception must not travel back into the host.
void receiveFrame(void* userData, const vs3::VSFrameRef* frame, int n, vs3::VSNodeRef*, const char* errorMessage) {
    auto& flight = *static_cast<FramesInFlight*>(userData);
    FrameResult result;
    result.frame = frame;
    if (!frame)
        result.error = errorMessage ? errorMessage : "the host returned no frame";
    const std::lock_guard lock(flight.mutex);
    flight.results[n] = std::move(result);
    --flight.pending;
    // Notified with the mutex still held: once pending is 0 and the mutex is free, stopAndWait may
    // return and flight may be destroyed.
    flight.changed.notify_all();
}

// Reads frame after frame into new host frames and asks for each, while fewer
// than maxInFlight have been read and not taken.
void readFrames(FramesInFlight& flight, const DenoiseGraph& graph, int firstFrame, int maxInFlight,
                const FrameFiller& fill) {
    const vs3::VSAPI* api = flight.api;
    try {
        for (int n = firstFrame;; ++n) {
            {
                std::unique_lock lock(flight.mutex);
                // With 8 threads maxInFlight is 18, so after 18 reads with nothing taken the
                // reader sleeps until taken becomes 1.
                flight.changed.wait(lock, [&] { return flight.stopping || flight.read - flight.taken < maxInFlight; });
                if (flight.stopping)
                    break;
            }
            vs3::VSFrameRef* frame =
                api->newVideoFrame(graph.format(), graph.width(), graph.height(), nullptr, graph.core());
            if (!frame)
                throw ToolError("the host could not allocate frame " + std::to_string(n));
            bool filled = false;
            try {
                filled = fill(n, writableRows(api, frame));
            } catch (...) {
                api->freeFrame(frame);
                throw;
            }
            if (!filled) {
                api->freeFrame(frame);
                break;
            }
            {
                // The frame is filed and counted before it is requested, because a worker may call
                // produce or receiveFrame before getFrameAsync has even returned.
                const std::lock_guard lock(flight.mutex);
                flight.inputs[n] = frame;
                ++flight.pending;
                ++flight.read;
            }
            api->getFrameAsync(n, graph.output(), receiveFrame, &flight);
        }
    } catch (...) {
        const std::lock_guard lock(flight.mutex);
        // Kept for the calling thread, as an exception leaving a thread's function would terminate
        // the process. inputEnded is set afterwards in either case, so awaitResult cannot wait
        // forever for a frame that was not read.
        flight.readFault = std::current_exception();
    }
    const std::lock_guard lock(flight.mutex);
    flight.inputEnded = true;
    flight.changed.notify_all();
}

// Frame n's result, or none when the input ended before it.
std::optional<FrameResult> awaitResult(FramesInFlight& flight, int n, int index) {
    std::unique_lock lock(flight.mutex);
    // The end is reached only when index equals the number of frames read. With firstFrame 10 and
    // three frames read, index 2 keeps waiting for frame 12 even after inputEnded, while index 3
    // returns none.
    flight.changed.wait(lock, [&] { return flight.results.contains(n) || (flight.inputEnded && index == flight.read); });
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
    // Hands frame n over to the graph. Erasing the entry under the lock passes on the ownership
    // too, so the cleanup in stopAndWait frees only the frames that were not fetched.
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
    // Declared after flight and produce, so it is destroyed before them.
    DenoiseGraph graph(shape, settings, produce);
    flight.api = graph.api();
    const int maxInFlight = FRAMES_IN_FLIGHT_PER_THREAD * graph.threadCount() + FRAMES_IN_FLIGHT_OUTSIDE;
    ThresholdReport chosen;
    std::thread reader(readFrames, std::ref(flight), std::cref(graph), firstFrame, maxInFlight, std::cref(fill));
    // Needed on both ways out: destroying a thread that was not joined terminates the process, and
    // late callbacks still write to flight, which lives on this stack. The reader is joined first,
    // because until then it could add further requests to pending.
    const auto stopAndWait = [&] {
        {
            const std::lock_guard lock(flight.mutex);
            flight.stopping = true;
            flight.changed.notify_all();
        }
        reader.join();
        std::unique_lock lock(flight.mutex);
        flight.changed.wait(lock, [&] { return flight.pending == 0; });
        // What a failed run read or got back and nobody took.
        for (const auto& [n, frame] : flight.inputs)
            flight.api->freeFrame(frame);
        for (const auto& [n, result] : flight.results)
            flight.api->freeFrame(result.frame);
        flight.inputs.clear();
        flight.results.clear();
    };
    try {
        for (int index = 0;; ++index) {
            const int n = firstFrame + index;
            std::optional<FrameResult> result = awaitResult(flight, n, index);
            if (!result)
                break;
            // A failed frame ends the run here, at its turn, after the frames before it were
            // delivered.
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
                // Counted only after the frame is freed, so that the reader's limit covers frames
                // still being handed on.
                const std::lock_guard lock(flight.mutex);
                ++flight.taken;
                flight.changed.notify_all();
            }
            progress.frameDone();
        }
    } catch (...) {
        stopAndWait();
        throw;
    }
    stopAndWait();
    // Read without the lock, since the reader has been joined. A failure of the calling thread was
    // already rethrown above and takes precedence over this one.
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
    // One picture serves all calls of next; during the run only the reading thread touches it.
    Picture picture;
    const FrameFiller fill = [&](int, std::span<const PlaneRows> planes) {
        if (!next(picture))
            return false;
        copyRows(pictureRows(std::as_const(picture)), planes);
        return true;
    };
    // Copies the host's planes into a new picture that deliver can keep, because the host frame is
    // freed as soon as take returns.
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
