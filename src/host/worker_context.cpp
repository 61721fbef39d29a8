/*
 * Keeps one context per thread; a scope overwrites it and restores the saved copy, so scopes can
 * nest.
 */
#include "worker_context.h"

namespace ehost {

WorkerContext& workerContext() {
    thread_local WorkerContext context;
    return context;
}

FrameCallScope::FrameCallScope(const std::string& filter, int n) : saved_(workerContext()) {
    workerContext().filter = &filter;
    workerContext().frame = n;
}

FrameCallScope::~FrameCallScope() { workerContext() = saved_; }

}  // namespace ehost
