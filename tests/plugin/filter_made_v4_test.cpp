// How version 4 creation asks the host for the filter, seen through a table that
// records the call: the input's own video info, parallel mode, and the input as
// its one dependency, frame n for frame n. A host only schedules by these, so no
// end-to-end test can see them. The other slots are null: no call goes unseen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_v4.h"
#include "hushlet_create.h"

namespace hushlet {
namespace {

struct FilterRequest {
    std::string name;
    const vs4::VSVideoInfo* vi = nullptr;
    int filterMode = -1;
    std::vector<vs4::VSFilterDependency> dependencies;
    void* instanceData = nullptr;
    vs4::VSFilterFree free = nullptr;
};

// The recording table's slots are plain functions, so what they see is kept here.
struct Recorded {
    vs4::VSVideoInfo vi{};
    std::vector<FilterRequest> filters;
    std::vector<vs4::VSNode*> freedNodes;
};
Recorded recorded;

int nodeStandIn = 0;
vs4::VSNode* const INPUT = reinterpret_cast<vs4::VSNode*>(&nodeStandIn);

// Every argument absent: creation takes its defaults.
double VS_CC absentFloat(const vs4::VSMap*, const char*, int, int* error) {
    *error = vs4::peUnset;
    return 0.0;
}
int64_t VS_CC absentInt(const vs4::VSMap*, const char*, int, int* error) {
    *error = vs4::peUnset;
    return 0;
}
int VS_CC noElements(const vs4::VSMap*, const char*) {
    return -1;
}
vs4::VSNode* VS_CC theInput(const vs4::VSMap*, const char*, int, int*) {
    return INPUT;
}
const vs4::VSVideoInfo* VS_CC videoInfo(vs4::VSNode*) {
    return &recorded.vi;
}
void VS_CC freeNode(vs4::VSNode* node) {
    recorded.freedNodes.push_back(node);
}
void VS_CC createVideoFilter(vs4::VSMap*, const char* name, const vs4::VSVideoInfo* vi, vs4::VSFilterGetFrame,
                             vs4::VSFilterFree free, int filterMode, const vs4::VSFilterDependency* dependencies,
                             int numDeps, void* instanceData, vs4::VSCore*) {
    recorded.filters.push_back({name, vi, filterMode, {dependencies, dependencies + numDeps}, instanceData, free});
}

TEST(PluginFilterMadeVersion4, WithTheInputsVideoInfoInParallelAndTheInputAsItsOneStrictlySpatialDependency) {
    vs4::VSAPI table{};
    table.mapGetFloat = absentFloat;
    table.mapGetInt = absentInt;
    table.mapNumElements = noElements;
    table.mapGetNode = theInput;
    table.getVideoInfo = videoInfo;
    table.freeNode = freeNode;
    table.createVideoFilter = createVideoFilter;
    recorded = {};
    recorded.vi.format = {vs4::cfGray, vs4::stInteger, 8, 1, 0, 0, 1};
    recorded.vi.width = 64;
    recorded.vi.height = 48;
    recorded.vi.numFrames = 1;

    hushletCreate<ApiV4, SinglePass>(nullptr, nullptr, nullptr, nullptr, &table);
    ASSERT_EQ(recorded.filters.size(), 1u);
    const FilterRequest& filter = recorded.filters[0];
    EXPECT_EQ(filter.name, "Hushlet");
    EXPECT_EQ(filter.vi, &recorded.vi);
    EXPECT_EQ(filter.filterMode, vs4::fmParallel);
    ASSERT_EQ(filter.dependencies.size(), 1u);
    EXPECT_EQ(filter.dependencies[0].source, INPUT);
    EXPECT_EQ(filter.dependencies[0].requestPattern, vs4::rpStrictSpatial);
    // The host keeps its own reference to the dependency; the filter's is freed with it.
    EXPECT_TRUE(recorded.freedNodes.empty());
    filter.free(filter.instanceData, nullptr, &table);
    EXPECT_EQ(recorded.freedNodes, std::vector<vs4::VSNode*>{INPUT});
}

}  // namespace
}  // namespace hushlet
