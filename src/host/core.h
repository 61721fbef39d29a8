// The core: options, workers, and every object it made, for leak accounting.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "embedded_host.h"
#include "face_views.h"
#include "plane_memory.h"
#include "thread_pool.h"

namespace ehost {

struct Frame;
struct Function;
struct Node;
struct Plugin;

struct Core {
    CoreOptions options;  // threads resolved to a positive count
    std::unique_ptr<ThreadPool> pool;
    uint64_t firstMapSerial = 0;
    std::atomic<int64_t> maxFramebufferSize{1LL << 30};
    std::atomic<bool> reclaiming{false};  // set while freeCore frees what was leaked
    PlaneMemory planeMemory;  // outlives every frame: freeCore frees the frames first

    std::mutex mutex;  // guards the registries below
    std::vector<std::unique_ptr<Plugin>> plugins;
    std::vector<std::unique_ptr<Node>> nodes;  // in creation order
    std::unordered_set<Frame*> frames;
    std::unordered_set<Function*> functions;
    std::vector<std::string> guardViolations;

    std::mutex idleMutex;
    std::condition_variable idleChanged;
    int requestsInFlight = 0;

    FaceViews views;

    Core();
    ~Core();
};

Core* newCore(const CoreOptions& options);
// Waits for work in flight, frees everything that is left and returns the report
// (see freeCoreAndReport).
std::string freeCore(Core* core);

Node* registerNode(Core& core, std::unique_ptr<Node> node);
void registerFrame(Core& core, Frame* frame);
void unregisterFrame(Core& core, Frame* frame);
void registerFunction(Core& core, Function* function);
void unregisterFunction(Core& core, Function* function);
void recordGuardViolation(Core& core, std::string violation);

// Requests in flight, which freeCore waits for.
void beginRequest(Core& core);
void endRequest(Core& core);

}  // namespace ehost
