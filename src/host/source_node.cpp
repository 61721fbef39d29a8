// createSourceNode: a node whose frames come from the client's producer.
#include <memory>

#include "embedded_host.h"
#include "face_v3.h"
#include "frame.h"
#include "node.h"
#include "scheduler.h"

namespace ehost {

namespace {

// Adapts a producer function to the filter interface. The frame is finished within the Initial
// call, as there are no dependencies to wait for. The callbacks own the producer, so it lives as
// long as they do.
class SourceCallbacks final : public FilterCallbacks {
public:
    explicit SourceCallbacks(FrameProducer produce) : produce_(std::move(produce)) {}

    Frame* getFrame(int n, Activation reason, void**, FrameContext& context) override {
        if (reason != Activation::Initial) return nullptr;  // it never requests frames
        std::string error;
        const vs3::VSFrameRef* frame = produce_(n, &error);
        if (!frame && !error.empty()) setFilterError(context, error.c_str());
        return frame ? unwrap(frame) : nullptr;
    }
    void free() override {}

private:
    FrameProducer produce_;
};

}  // namespace

vs3::VSNodeRef* createSourceNode(vs3::VSCore* core, const vs3::VSVideoInfo& vi, FrameProducer produce) {
    // Parallel lets frame calls overlap, so the producer must cope with calls from several threads
    // at once.
    Node* node =
        newNode(*unwrap(core), "source", FilterMode::Parallel, std::make_unique<SourceCallbacks>(std::move(produce)));
    setNodeVideoInfo(*node, toCoreVideoInfo(vi, "createSourceNode"));
    return toV3(node);
}

}  // namespace ehost
