// What the current thread is doing: whether it is one of the host's workers, and
// which filter and frame it is running, so that frames can name their maker.
#pragma once

#include <string>

namespace ehost {

struct WorkerContext {
    bool isWorker = false;
    const std::string* filter = nullptr;  // null outside a frame call: the client
    int frame = -1;
};

WorkerContext& workerContext();

// Marks the current thread as running filter's frame call for frame n.
class FrameCallScope {
public:
    FrameCallScope(const std::string& filter, int n);
    ~FrameCallScope();
    FrameCallScope(const FrameCallScope&) = delete;
    FrameCallScope& operator=(const FrameCallScope&) = delete;

private:
    WorkerContext saved_;
};

}  // namespace ehost
