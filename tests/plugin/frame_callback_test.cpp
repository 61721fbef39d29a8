// The frame callback's first call and the reasons it ignores, against a table that
// records every call: no host call can happen unseen (the other slots are null).
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "api_v3.h"
#include "frame_production.h"

namespace hushlet {
namespace {

std::vector<std::pair<int, vs3::VSNodeRef*>> requests;

void VS_CC recordRequest(int n, vs3::VSNodeRef* node, vs3::VSFrameContext* /*frameCtx*/) {
    requests.emplace_back(n, node);
}

const vs3::VSFrameRef* callWith(int n, int activationReason, HushletData<ApiV3>& data, const vs3::VSAPI& table) {
    void* instanceData = &data;
    return hushletGetFrame<ApiV3>(n, activationReason, &instanceData, nullptr, nullptr, nullptr, &table);
}

TEST(PluginFrameCallback, FirstCallRequestsFrameNOnlyAndOtherReasonsDoNothing) {
    vs3::VSAPI table{};
    table.requestFrameFilter = recordRequest;
    HushletData<ApiV3> data{};
    int nodeStandIn = 0;
    data.node = reinterpret_cast<vs3::VSNodeRef*>(&nodeStandIn);

    requests.clear();
    EXPECT_EQ(callWith(7, vs3::arInitial, data, table), nullptr);
    EXPECT_EQ(requests, (std::vector<std::pair<int, vs3::VSNodeRef*>>{{7, data.node}}));

    requests.clear();
    for (const int reason : {static_cast<int>(vs3::arFrameReady), static_cast<int>(vs3::arError), 5}) {
        EXPECT_EQ(callWith(7, reason, data, table), nullptr) << reason;
    }
    EXPECT_TRUE(requests.empty());
}

}  // namespace
}  // namespace hushlet
