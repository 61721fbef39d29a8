// Nodes: filter instances and source nodes, reference counted. A node's record
// stays with its core until the core is freed, so a use after the last reference
// is caught instead of reading freed memory.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "face_views.h"
#include "video_info.h"

namespace ehost {

struct Core;
struct Frame;
struct FrameContext;
struct Request;

enum class FilterMode { Parallel, ParallelRequests, Unordered, Serial };
enum class Activation { Initial, AllFramesReady, Error };

// What a face provides to run one filter instance.
class FilterCallbacks {
public:
    virtual ~FilterCallbacks() = default;
    // One frame call; returns a frame reference the host takes over, or null.
    virtual Frame* getFrame(int n, Activation reason, void** frameData, FrameContext& context) = 0;
    // The filter's free callback, called once, when the node's last reference goes.
    virtual void free() = 0;
};

// Serialises the frame calls that the filter mode does not let run at once;
// calls that must wait are parked, never a worker.
struct CallGate {
    std::mutex mutex;
    bool busy = false;
    std::deque<Request*> parked;
};

struct Node {
    Core* core = nullptr;
    std::string name;
    FilterMode mode = FilterMode::Parallel;
    std::unique_ptr<FilterCallbacks> callbacks;
    VideoInfo vi;
    bool hasVideoInfo = false;
    std::vector<Node*> dependencies;  // the host's own references, released after the free callback
    std::atomic<int> refs{1};
    std::atomic<bool> freed{false};
    CallGate gate;
    FaceViews views;
};

// A node with one reference, owned by the caller.
Node* newNode(Core& core, std::string name, FilterMode mode, std::unique_ptr<FilterCallbacks> callbacks);
Node* addNodeRef(Node* node);
void releaseNode(Node* node);
// Creation failed: forget the node without its free callback, as hosts do.
void discardNode(Node* node);
// Calls the free callback and releases the dependencies, once.
void destroyNode(Node& node);
// The video info a filter declares; fatal when it is impossible.
void setNodeVideoInfo(Node& node, const VideoInfo& vi);
void checkLive(const Node& node, const char* caller);

}  // namespace ehost
