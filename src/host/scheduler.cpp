/*
 * Turns a request for one frame into one or two calls of the node's filter on pool workers. The
 * first call yields the frame, an error or a list of dependencies, and these become requests of
 * their own that count their parent down as they complete. The last to arrive schedules the second
 * call, and finish then reports the result and frees the request. Requests on one node share its
 * gate, which parks calls that its mode forbids to overlap. The chain runs on callbacks without
 * blocking; getFrameSync is the one function that waits for a frame.
 */
#include "scheduler.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "core.h"
#include "fatal.h"
#include "frame.h"
#include "worker_context.h"

namespace ehost {

// Allocated by startRequest and deleted by finish. Queued tasks and dependency callbacks hold it
// by raw pointer, so nothing may touch it once finish has run.
struct Request {
    FrameContext context;
    FrameDone done;
    std::atomic<int> pending{0};  // dependencies still to come, plus one while they are being requested
    std::string dependencyError;
};

namespace {

void runCall(Request* request);

// Calls the filter mode lets run only one at a time. fmSerial holds its gate
// from the first call of a frame until that frame is done.
bool isGated(FilterMode mode, Activation reason) {
    switch (mode) {
    case FilterMode::Parallel: return false;
    // First calls may overlap; the calls made once the frames are there take turns.
    case FilterMode::ParallelRequests: return reason != Activation::Initial;
    case FilterMode::Unordered: return true;
    // The second call must not stop at the gate: its own first call still holds it, so it would be
    // parked forever.
    case FilterMode::Serial: return reason == Activation::Initial;
    }
    return true;
}

// Says whether runCall opens the gate as soon as the filter returns. Serial answers no although it
// is gated, because finish opens its gate. For Unordered the two calls of a frame pass the gate
// separately, so another frame's call may run between them.
bool opensGateAfterCall(FilterMode mode, Activation reason) {
    return mode == FilterMode::Unordered || (mode == FilterMode::ParallelRequests && reason != Activation::Initial);
}

void post(Request* request) {
    request->context.node->core->pool->post([request] { runCall(request); });
}

// A request that follows from the worker's call (a frame that call asks for, or
// the call's own next one once its frames are ready) runs next on that worker,
// so that a frame is read where it was just written.
void postNext(Request* request) {
    request->context.node->core->pool->postNext([request] { runCall(request); });
}

// Claims the gate before the task is queued, not when it starts. If A and B arrive at an Unordered
// node, A sets busy and is queued, while B is parked until A's call returns and openGate posts it.
void schedule(Request* request, void (*run)(Request*) = post) {
    Node& node = *request->context.node;
    if (isGated(node.mode, request->context.reason)) {
        std::lock_guard lock(node.gate.mutex);
        if (node.gate.busy) {
            node.gate.parked.push_back(request);
            return;
        }
        node.gate.busy = true;
    }
    run(request);
}

// Passes the gate to the longest waiting request. busy stays true on a handover, so a request that
// arrives between the unlock and the post is parked and cannot slip in.
void openGate(Node& node) {
    Request* next = nullptr;
    {
        std::lock_guard lock(node.gate.mutex);
        if (node.gate.parked.empty()) {
            node.gate.busy = false;
        } else {
            next = node.gate.parked.front();
            node.gate.parked.pop_front();
        }
    }
    if (next) post(next);
}

std::string noFrameMessage(const Node& node, int n) {
    return "filter '" + node.name + "' returned no frame for frame " + std::to_string(n) + " and set no error";
}

// Why frame may not be node's frame n, or empty when it may.
std::string findOutputFault(const Node& node, const Frame& frame, int n) {
    std::string of = "filter '" + node.name + "' returned a " + describeFrame(frame) + " as frame " + std::to_string(n);
    if (frame.core != node.core) return of + ", but that frame belongs to another core";
    // Only what the clip fixes is compared: a node without a format, or with width 0, accepts
    // frames of varying format or size.
    if (node.vi.format && !isSameFormatAcrossFaces(frame.format, *node.vi.format))
        return of + ", but its clip is " + formatName(*node.vi.format);
    if (node.vi.width != 0 && (frame.width != node.vi.width || frame.height != node.vi.height))
        return of + ", but its clip is " + std::to_string(node.vi.width) + "x" + std::to_string(node.vi.height);
    return {};
}

// The node reference and the open request on the core are taken before queueing, since another
// worker may complete the request before schedule returns. finish gives both back.
void startRequest(Node& node, int n, FrameDone done, void (*run)(Request*)) {
    addNodeRef(&node);
    beginRequest(*node.core);
    auto* request = new Request;
    request->context.node = &node;
    request->context.n = n;
    request->done = std::move(done);
    schedule(request, run);
}

void releaseDependencyFrames(FrameContext& context) {
    for (Dependency& d : context.dependencies) {
        releaseFrame(d.frame);
        d.frame = nullptr;
    }
}

// Takes over the frame reference. A frame that does not fit the clip is released and becomes an
// error, so done never sees it.
void finish(Request* request, Frame* frame, std::string error) {
    Node& node = *request->context.node;
    if (frame) {
        std::string fault = findOutputFault(node, *frame, request->context.n);
        if (fault.empty()) {
            // Stored before done receives the frame; a thread that reads the flag with acquire
            // order also sees the writes made before it.
            frame->delivered.store(true, std::memory_order_release);
        } else {
            releaseFrame(frame);
            frame = nullptr;
            error = fault;
        }
    }
    if (node.mode == FilterMode::Serial) openGate(node);
    // Fetched now because node may be gone after releaseNode. endRequest comes last, so the
    // request stays open on the core until done has returned.
    Core& core = *node.core;
    request->done(frame, error);
    delete request;
    releaseNode(&node);
    endRequest(core);
}

// Only the caller that takes pending from 1 to 0 goes on. The acquire-release order lets it see
// the frames and errors that the other callers stored.
void dependencyDone(Request* request) {
    if (request->pending.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    FrameContext& context = request->context;
    // Picks the first error in request order, so the message does not depend on which dependency
    // finished first.
    for (const Dependency& d : context.dependencies) {
        if (!d.error.empty()) {
            request->dependencyError = d.error;
            break;
        }
    }
    // Must be set before schedule, which reads the reason to decide about the gate.
    context.reason = request->dependencyError.empty() ? Activation::AllFramesReady : Activation::Error;
    schedule(request, postNext);
}

void fetchDependencies(Request* request) {
    std::vector<Dependency>& dependencies = request->context.dependencies;
    // With three dependencies this is 4, and the call after the loop removes the extra one.
    // Without it, quick dependencies could bring the count to 0 and get the request deleted while
    // the loop still walks its vector.
    request->pending = static_cast<int>(dependencies.size()) + 1;
    for (size_t i = 0; i < dependencies.size(); ++i) {
        if (!dependencies[i].error.empty()) {  // refused when it was requested
            dependencyDone(request);
            continue;
        }
        // The vector no longer grows after the initial call and each callback writes its own
        // element, so no lock is needed.
        startRequest(*dependencies[i].node, dependencies[i].n, [request, i](Frame* frame, const std::string& error) {
            request->context.dependencies[i].frame = frame;
            request->context.dependencies[i].error = error;
            dependencyDone(request);
        }, postNext);
    }
    dependencyDone(request);
}

void runCall(Request* request) {
    FrameContext& context = request->context;
    Node& node = *context.node;
    Frame* frame;
    {
        // Ends with the filter's own code, before the gate opens or a done callback runs.
        FrameCallScope scope(node.name, context.n);
        frame = node.callbacks->getFrame(context.n, context.reason, &context.frameData, context);
    }
    // Has to precede the branches below, where finish may delete the request and release the node.
    if (opensGateAfterCall(node.mode, context.reason)) openGate(node);

    if (context.reason == Activation::Initial) {
        // An error beats a returned frame, and a frame beats recorded dependencies, which are then
        // never requested.
        if (context.error) {
            releaseFrame(frame);
            finish(request, nullptr, *context.error);
        } else if (frame) {
            finish(request, frame, {});
        } else if (context.dependencies.empty()) {
            finish(request, nullptr, noFrameMessage(node, context.n));
        } else {
            fetchDependencies(request);
        }
        return;
    }
    // Also needed for the Error call, since other dependencies may have delivered their frames.
    releaseDependencyFrames(context);
    if (context.reason == Activation::Error) {
        // The frame call was only told so that it can free its frame data.
        releaseFrame(frame);
        finish(request, nullptr, request->dependencyError);
    } else if (context.error) {
        releaseFrame(frame);
        finish(request, nullptr, *context.error);
    } else if (!frame) {
        finish(request, nullptr, noFrameMessage(node, context.n));
    } else {
        finish(request, frame, {});
    }
}

}  // namespace

// With 10 frames, 9 passes, while -1 and 10 give a message naming frames 0 to 9.
std::string findFrameNumberFault(const Node& node, int n) {
    if (n >= 0 && n < node.vi.numFrames) return {};
    return "frame " + std::to_string(n) + " requested of '" + node.name + "', which has frames 0 to " +
           std::to_string(node.vi.numFrames - 1);
}

void requestFrame(Node& node, int n, FrameDone done) { startRequest(node, n, std::move(done), post); }

void requestClientFrame(Node& node, int n, FrameDone done) {
    checkLive(node, "getFrameAsync");
    if (std::string fault = findFrameNumberFault(node, n); !fault.empty())
        done(nullptr, fault);
    else
        requestFrame(node, n, std::move(done));
}

Frame* getFrameSync(Node& node, int n, std::string* error) {
    if (workerContext().isWorker)
        fatal(
            "getFrame: called on a worker thread (in a frame call or a frame callback), where waiting could "
            "deadlock; use requestFrameFilter or getFrameAsync there");
    checkLive(node, "getFrame");
    if (std::string fault = findFrameNumberFault(node, n); !fault.empty()) {
        *error = fault;
        return nullptr;
    }
    struct Waiter {
        std::mutex mutex;
        std::condition_variable ready;
        bool done = false;
        Frame* frame = nullptr;
        std::string error;
    } waiter;
    // Capturing the local waiter by reference works because this function does not return before
    // done is set.
    requestFrame(node, n, [&waiter](Frame* frame, const std::string& e) {
        std::lock_guard lock(waiter.mutex);
        waiter.frame = frame;
        waiter.error = e;
        waiter.done = true;
        // Notifying under the lock keeps waiter alive: the waiting thread cannot see done and
        // return until the mutex is free.
        waiter.ready.notify_one();
    });
    std::unique_lock lock(waiter.mutex);
    waiter.ready.wait(lock, [&waiter] { return waiter.done; });
    *error = waiter.error;
    return waiter.frame;
}

void requestFrameFilter(FrameContext& context, Node& dependency, int n) {
    const std::string& filter = context.node->name;
    if (context.reason != Activation::Initial)
        fatal("requestFrameFilter: filter '" + filter + "' requested a frame outside its arInitial call");
    checkLive(dependency, "requestFrameFilter");
    // A repeated request keeps one entry, so the frame is fetched once and later lookups have a
    // single match.
    for (const Dependency& d : context.dependencies)
        if (d.node == &dependency && d.n == n) return;
    Dependency d;
    d.node = &dependency;
    d.n = n;
    // A bad number becomes a failed dependency: the call goes on, and the filter later gets its
    // Error call to free its frame data.
    if (std::string fault = findFrameNumberFault(dependency, n); !fault.empty())
        d.error = "filter '" + filter + "': " + fault;
    context.dependencies.push_back(std::move(d));
}

Frame* getFrameFilter(FrameContext& context, Node& dependency, int n) {
    const std::string& filter = context.node->name;
    if (context.reason != Activation::AllFramesReady)
        fatal("getFrameFilter: filter '" + filter + "' asked for a frame outside its arAllFramesReady call");
    for (const Dependency& d : context.dependencies) {
        if (d.node != &dependency || d.n != n) continue;
        if (!d.frame)
            fatal("getFrameFilter: filter '" + filter + "' asked for frame " + std::to_string(n) + " of '" +
                  dependency.name + "' after releasing it early");
        // The caller gets a reference of its own, because the host drops its reference when the
        // call returns.
        return addFrameRef(d.frame);
    }
    fatal("getFrameFilter: filter '" + filter + "' asked for frame " + std::to_string(n) + " of '" + dependency.name +
          "', which it did not request");
}

// A later getFrameFilter for this frame is fatal. A frame that was not requested is ignored.
void releaseFrameEarly(FrameContext& context, Node& dependency, int n) {
    for (Dependency& d : context.dependencies) {
        if (d.node == &dependency && d.n == n) {
            releaseFrame(d.frame);
            d.frame = nullptr;
        }
    }
}

void setFilterError(FrameContext& context, const char* message) {
    // The first message wins, and its text is copied.
    if (!context.error) context.error = message ? message : "(no message)";
}

}  // namespace ehost
