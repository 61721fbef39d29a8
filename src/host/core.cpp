/*
 * Creates and tears down a Core and keeps its registers of nodes, frames, functions and guard
 * violations. Objects are entered as they are made, and what is still there when freeCore runs is
 * reported as a leak and then destroyed. Requests are counted between beginRequest and endRequest,
 * and freeCore waits for that count to reach zero before it takes anything apart.
 */
#include "core.h"

#include <algorithm>
#include <cstdio>

#include "fatal.h"
#include "frame.h"
#include "function.h"
#include "map_registry.h"
#include "node.h"
#include "plugin.h"
#include "report.h"
#include "shared_library.h"
#include "worker_context.h"

namespace ehost {

Core::Core() = default;
Core::~Core() = default;

Core* newCore(const CoreOptions& options) {
    int alignment = options.strideAlignment;
    // A power of two shares no bit with the number below it: 64 & 63 is 0, but 48 & 47 is 32 and
    // is refused. Zero and negatives fail the first test.
    if (alignment < 32 || (alignment & (alignment - 1)) != 0)
        fatal("createCore: the stride alignment " + std::to_string(alignment) +
              " is not a power of two of at least 32");
    auto* core = new Core;
    core->options = options;
    core->planeMemory.setReuse(options.reuseFrameMemory);
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of one thread.
    if (core->options.threads <= 0)
        core->options.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    core->firstMapSerial = nextMapSerial();
    core->pool = std::make_unique<ThreadPool>(core->options.threads);
    return core;
}

namespace {

// Frees what the client and the plugins left behind, so that one leak does not
// hide the next: maps first (they hold the others), nodes newest first (a filter
// is made after its inputs), then functions and frames.
void reclaimLeaks(Core& core) {
    core.reclaiming = true;
    for (Map* map : liveMapsSince(core.firstMapSerial)) freeRegisteredMap(map);
    for (auto it = core.nodes.rbegin(); it != core.nodes.rend(); ++it) {
        Node& node = **it;
        if (!node.freed) {
            // The leaked references will not be dropped by their holders any more, so the count is
            // forced to zero first.
            node.refs = 0;
            destroyNode(node);
        }
    }
    // The lock covers only the lookup, leaving destroyFunction free to take the mutex through
    // unregisterFunction. Destruction has to remove the entry from the set, or this loop would not
    // end.
    for (;;) {
        Function* function;
        {
            std::lock_guard lock(core.mutex);
            if (core.functions.empty()) break;
            function = *core.functions.begin();
        }
        destroyFunction(function);
    }
    for (;;) {
        Frame* frame;
        {
            std::lock_guard lock(core.mutex);
            if (core.frames.empty()) break;
            frame = *core.frames.begin();
        }
        destroyFrame(frame);
    }
}

}  // namespace

std::string freeCore(Core* core) {
    if (workerContext().isWorker) fatal("freeCore: called on a worker thread, where it would wait for itself");
    {
        std::unique_lock lock(core->idleMutex);
        core->idleChanged.wait(lock, [core] { return core->requestsInFlight == 0; });
    }
    core->pool.reset();
    // Listed before the reclaim, which empties the very registers being reported.
    std::vector<std::string> leaks = listLeaks(*core);
    reclaimLeaks(*core);
    std::string report;
    for (const std::string& leak : leaks) report += "leak: " + leak + "\n";
    for (const std::string& violation : core->guardViolations) report += "guard violation: " + violation + "\n";
    // Nodes go before the libraries close, while any plugin code their destruction needs is still
    // loaded.
    core->nodes.clear();
    for (auto& plugin : core->plugins)
        if (plugin->library) closeSharedLibrary(plugin->library);
    delete core;
    return report;
}

Node* registerNode(Core& core, std::unique_ptr<Node> node) {
    std::lock_guard lock(core.mutex);
    core.nodes.push_back(std::move(node));
    // The pointer stays valid as the container grows, because only the owning unique_ptr moves,
    // not the node.
    return core.nodes.back().get();
}

void registerFrame(Core& core, Frame* frame) {
    std::lock_guard lock(core.mutex);
    core.frames.insert(frame);
}

void unregisterFrame(Core& core, Frame* frame) {
    std::lock_guard lock(core.mutex);
    core.frames.erase(frame);
}

void registerFunction(Core& core, Function* function) {
    std::lock_guard lock(core.mutex);
    core.functions.insert(function);
}

void unregisterFunction(Core& core, Function* function) {
    std::lock_guard lock(core.mutex);
    core.functions.erase(function);
}

void recordGuardViolation(Core& core, std::string violation) {
    std::fprintf(stderr, "guard violation: %s\n", violation.c_str());
    std::lock_guard lock(core.mutex);
    core.guardViolations.push_back(std::move(violation));
}

void beginRequest(Core& core) {
    std::lock_guard lock(core.idleMutex);
    ++core.requestsInFlight;
}

void endRequest(Core& core) {
    std::lock_guard lock(core.idleMutex);
    // Notifying under the mutex keeps freeCore from seeing zero and deleting the core while
    // notify_all is still using it.
    if (--core.requestsInFlight == 0) core.idleChanged.notify_all();
}

}  // namespace ehost
