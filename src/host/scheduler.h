// Frame requests. A request on a node runs its frame call with Activation::Initial
// on a worker, which records the frames the filter asks for; those are requested in
// turn (asynchronously, so no worker ever waits for another task); when all are
// there, the frame call runs again with AllFramesReady, or with Error if one failed.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "node.h"

namespace ehost {

struct Frame;

struct Dependency {
    Node* node = nullptr;
    int n = 0;
    Frame* frame = nullptr;  // the host's reference, until the frame call is done or releases it early
    std::string error;
};

// What a filter's frame call sees (VSFrameContext).
struct FrameContext {
    Node* node = nullptr;
    int n = 0;
    Activation reason = Activation::Initial;
    std::vector<Dependency> dependencies;
    void* frameData = nullptr;
    std::optional<std::string> error;  // set by setFilterError
};

// The frame (a reference the callee takes over) or null and the error.
using FrameDone = std::function<void(Frame* frame, const std::string& error)>;

// Why n is not a frame of node, or empty when it is.
std::string findFrameNumberFault(const Node& node, int n);

// done runs on a worker thread.
void requestFrame(Node& node, int n, FrameDone done);
// A client's request (getFrameAsync): a frame number out of range fails at once,
// on the calling thread.
void requestClientFrame(Node& node, int n, FrameDone done);
// Waits for the frame; fatal on a worker thread, where waiting could deadlock.
Frame* getFrameSync(Node& node, int n, std::string* error);

// The frame context operations of a filter's frame call.
void requestFrameFilter(FrameContext& context, Node& dependency, int n);
Frame* getFrameFilter(FrameContext& context, Node& dependency, int n);
void releaseFrameEarly(FrameContext& context, Node& dependency, int n);
void setFilterError(FrameContext& context, const char* message);

}  // namespace ehost
