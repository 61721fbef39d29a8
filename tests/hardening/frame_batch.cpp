/*
 * Turns a list of asynchronous frame requests into one blocking call. The caller's Batch lives on
 * its stack and its address goes to each request. The callback copies the planes or the error,
 * stores them under the mutex and counts down, and the caller wakes when nothing is pending.
 */
#include "frame_batch.h"

#include <condition_variable>
#include <mutex>

#include "test_clips.h"

namespace hushlet_test {

namespace {

struct Batch {
    const vs3::VSAPI* api;
    std::mutex mutex;
    std::condition_variable done;
    std::map<int, FrameOutcome> outcomes;
    std::size_t pending;
};

void VS_CC collectFrame(void* userData, const vs3::VSFrameRef* frame, int n, vs3::VSNodeRef* /*node*/,
                        const char* errorMessage) {
    auto* batch = static_cast<Batch*>(userData);
    FrameOutcome outcome;
    if (frame) {
        for (int plane = 0; plane < batch->api->getFrameFormat(frame)->numPlanes; ++plane) {
            outcome.planes.push_back(planeBytes(batch->api, frame, plane));
        }
        batch->api->freeFrame(frame);
    } else {
        outcome.failed = true;
        outcome.error = errorMessage ? errorMessage : "";
    }
    const std::lock_guard<std::mutex> lock(batch->mutex);
    batch->outcomes[n] = std::move(outcome);
    --batch->pending;
    // Notifying with the mutex held keeps the waiter from returning, and so destroying the Batch,
    // before this call is done.
    batch->done.notify_all();
}

}  // namespace

std::map<int, FrameOutcome> requestFrames(const vs3::VSAPI* api, vs3::VSNodeRef* node, const std::vector<int>& numbers) {
    // The full count is set before the first request, so an early callback cannot bring it to zero
    // too soon.
    Batch batch{api, {}, {}, {}, numbers.size()};
    for (const int n : numbers) {
        api->getFrameAsync(n, node, collectFrame, &batch);
    }
    std::unique_lock<std::mutex> lock(batch.mutex);
    batch.done.wait(lock, [&] { return batch.pending == 0; });
    return std::move(batch.outcomes);
}

}  // namespace hushlet_test
