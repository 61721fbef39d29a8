/*
 * Carries a node from registration to the end of its last reference. releaseNode counts down and
 * the call that takes the count from 1 to 0 runs destroyNode, which releases the dependencies in
 * turn, so freeing one node can run on up a whole chain of filters.
 */
#include "node.h"

#include "core.h"
#include "fatal.h"

namespace ehost {

Node* newNode(Core& core, std::string name, FilterMode mode, std::unique_ptr<FilterCallbacks> callbacks) {
    auto node = std::make_unique<Node>();
    node->core = &core;
    node->name = std::move(name);
    node->mode = mode;
    node->callbacks = std::move(callbacks);
    return registerNode(core, std::move(node));
}

void checkLive(const Node& node, const char* caller) {
    if (node.freed.load(std::memory_order_acquire) || node.refs.load(std::memory_order_acquire) <= 0)
        fatal(std::string(caller) + ": node '" + node.name + "' was used after its last reference was freed");
}

Node* addNodeRef(Node* node) {
    checkLive(*node, "addNodeRef");
    node->refs.fetch_add(1, std::memory_order_relaxed);
    return node;
}

void releaseNode(Node* node) {
    if (!node) return;
    int before = node->refs.fetch_sub(1, std::memory_order_acq_rel);
    if (before == 1) {
        destroyNode(*node);
    } else if (before <= 0 && !node->core->reclaiming.load()) {
        fatal("freeNode: node '" + node->name + "' has no references left (freed twice?)");
    }
}

void discardNode(Node* node) {
    // With freed set, checkLive stops later uses and destroyNode returns before the free callback.
    node->refs.store(0);
    node->freed.store(true);
    node->callbacks.reset();
}

void destroyNode(Node& node) {
    // The exchange lets one caller through, even when two arrive together.
    if (node.freed.exchange(true)) return;
    // The filter's free callback runs while the host's references still hold its dependencies.
    if (node.callbacks) node.callbacks->free();
    for (Node* dependency : node.dependencies) releaseNode(dependency);
    node.dependencies.clear();
    node.callbacks.reset();
}

void setNodeVideoInfo(Node& node, const VideoInfo& vi) {
    if (node.hasVideoInfo) fatal("setVideoInfo: filter '" + node.name + "' set its video info twice");
    std::string fault = findVideoInfoFault(vi);
    if (!fault.empty()) fatal("setVideoInfo: filter '" + node.name + "' declared an invalid clip: " + fault);
    node.vi = vi;
    node.hasVideoInfo = true;
}

}  // namespace ehost
