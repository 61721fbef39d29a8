// The frame callback's first call and the reasons it ignores, against a table that
// records every call: no host call can happen unseen (the other slots are null).
// Written once over the interface version; each version's test file runs it, as
// the two versions' declarations never meet in one file.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

#include "hushlet_get_frame.h"

namespace hushlet {

template <class Api>
struct RecordedRequests {
    using Request = std::pair<int, typename Api::Node*>;
    static inline std::vector<Request> requests;
    static void VS_CC record(int n, typename Api::Node* node, typename Api::FrameContext* /*frameCtx*/) {
        requests.emplace_back(n, node);
    }
};

// As the host of each version calls it: version 3 passes a pointer to the stored
// record pointer, version 4 the stored pointer itself.
template <class Api>
const typename Api::Frame* callWith(int n, int activationReason, HushletData<Api>& data,
                                    const typename Api::Table& table) {
    void* stored = &data;
    if constexpr (std::is_same_v<typename Api::InstanceData, void**>) {
        return hushletGetFrame<Api, SinglePass>(n, activationReason, &stored, nullptr, nullptr, nullptr, &table);
    } else {
        return hushletGetFrame<Api, SinglePass>(n, activationReason, stored, nullptr, nullptr, nullptr, &table);
    }
}

template <class Api>
void expectFirstCallRequestsFrameNOnly(std::initializer_list<int> ignoredReasons) {
    using Recorded = RecordedRequests<Api>;
    typename Api::Table table{};
    table.requestFrameFilter = Recorded::record;
    HushletData<Api> data{};
    int nodeStandIn = 0;
    data.node = reinterpret_cast<typename Api::Node*>(&nodeStandIn);

    Recorded::requests.clear();
    EXPECT_EQ(callWith(7, Api::AR_INITIAL, data, table), nullptr);
    EXPECT_EQ(Recorded::requests, (std::vector<typename Recorded::Request>{{7, data.node}}));

    Recorded::requests.clear();
    for (const int reason : ignoredReasons) {
        EXPECT_EQ(callWith(7, reason, data, table), nullptr) << reason;
    }
    EXPECT_TRUE(Recorded::requests.empty());
}

}  // namespace hushlet
