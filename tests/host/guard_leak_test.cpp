// The guard and leak checks firing on the faulty plugin and on careless clients,
// and the other faults the host refuses to let pass.
#include "host_test_support.h"

namespace hosttest {
namespace {

using namespace vs3;

// Puts the faulty plugin into each test's core. A test whose fault shows in the report must call
// finishCore itself, because TearDown expects an empty one.
class GuardLeakTest : public HostTest {
protected:
    VSPlugin* faulty = nullptr;
    const VSFormat* gray8 = nullptr;
    void SetUp() override {
        // Must come first: it makes the core that load and format use.
        HostTest::SetUp();
        faulty = load(FAULTY_PLUGIN, "faulty");
        gray8 = format(cmGray, stInteger, 8);
    }
    // Gets frames first..last of faulty.name over a 40x30 Gray8 source and frees everything.
    void run(const char* name, VSMap* extra, int first, int last) {
        // The map owns the source node from here on, and filter frees the map. The entries of
        // extra, which may be null, are copied as strings, first element only, and extra is freed
        // here too.
        VSMap* args = clipArgs(source(gray8, 40, 30, 8));
        for (int i = 0; extra && i < api->propNumKeys(extra); ++i) {
            const char* key = api->propGetKey(extra, i);
            api->propSetData(args, key, api->propGetData(extra, key, 0, nullptr), -1, paReplace);
        }
        api->freeMap(extra);
        VSNodeRef* node = filter(faulty, name, args);
        // Frames are fetched and freed one at a time in rising order, so what run leaves behind is
        // the plugin's doing and not its own.
        for (int n = first; n <= last; ++n) api->freeFrame(frame(node, n));
        api->freeNode(node);
    }
};

// The value passed as "where", and the words the report must use for the damage it does.
struct Scribble {
    const char* where;
    const char* damage;
};

class GuardTest : public GuardLeakTest, public testing::WithParamInterface<Scribble> {};

TEST_P(GuardTest, CatchesWritesOutsideAPlanesRows) {
    VSMap* where = api->createMap();
    api->propSetData(where, "where", GetParam().where, -1, paReplace);
    // A frame other than 0, so the number in the report has to be the one that was requested.
    run("Scribble", where, 3, 3);
    EXPECT_EQ(finishCore(), std::string("guard violation: Gray8 40x30 frame made by 'Faulty' for frame 3, plane 0: ") +
                                "written outside its rows (" + GetParam().damage + ")\n");
}

INSTANTIATE_TEST_SUITE_P(Scribbles, GuardTest,
                         testing::Values(Scribble{"past_width", "byte 40 of row 1, past its 40 visible bytes"},
                                         Scribble{"before_plane", "byte -1, before the plane's start"},
                                         Scribble{"after_plane", "byte 0 after the plane's last row"}),
                         [](const testing::TestParamInfo<Scribble>& p) { return std::string(p.param.where); });

TEST_F(GuardLeakTest, LeakedFramesAreListed) {
    // Each of the two output frames leaves one copy behind, listed under the filter that was
    // running and the frame it was making.
    run("LeakFrame", nullptr, 0, 1);
    std::string report = finishCore();
    EXPECT_EQ(report,
              "leak: Gray8 40x30 frame made by 'Faulty' for frame 0 still has 1 reference\n"
              "leak: Gray8 40x30 frame made by 'Faulty' for frame 1 still has 1 reference\n");
}

TEST_F(GuardLeakTest, LeakedNodesAreListed) {
    run("LeakNode", nullptr, 0, 0);
    // The reference left over is one to the source's node, so 'source' is named; the faulty
    // instance itself was freed in run.
    EXPECT_EQ(finishCore(), "leak: node 'source' still has 1 reference, so its filter instance was never freed\n");
}

void VS_CC nothing(const VSMap*, VSMap*, void*, VSCore*, const VSAPI*) {}

TEST_F(GuardLeakTest, ClientLeaksAreListedToo) {
    VSNodeRef* node = source(gray8, 8, 8, 1);
    // The returned reference is dropped, so one is left after the freeNode below.
    api->cloneNodeRef(node);
    api->freeNode(node);
    VSMap* map = api->createMap();
    api->propSetInt(map, "a", 1, paReplace);
    api->createFunc(nothing, nullptr, nullptr, core, api);
    VSFrameRef* f = api->newVideoFrame(gray8, 8, 8, nullptr, core);
    // The frame is never freed, so its guards have to be checked when the core ends; that line
    // comes after all the leaks.
    api->getWritePtr(f, 0)[8] = 0;  // into the row padding
    std::string report = finishCore();
    EXPECT_EQ(report,
              "leak: node 'source' still has 1 reference, so its filter instance was never freed\n"
              "leak: Gray8 8x8 frame made by the client still has 1 reference\n"
              "leak: a map with 1 key was never freed\n"
              "leak: a function still has 1 reference\n"
              "guard violation: Gray8 8x8 frame made by the client, plane 0: written outside its rows "
              "(byte 8 of row 0, past its 8 visible bytes)\n");
}

TEST_F(GuardLeakTest, FailedInitLeavesNothingBehind) {
    VSPlugin* tp = load(TP_PLUGIN, "tp");
    VSVideoInfo vi{nullptr, 25, 1, 0, 0, 4, 0};  // variable format and size
    // The plugin refuses this clip when the filter is made. TearDown's empty report then shows
    // that the node and the maps were released on the failure path.
    VSNodeRef* varying = ehost::createSourceNode(core, vi, [](int, std::string*) { return nullptr; });
    EXPECT_EQ(invokeError(tp, "Invert", clipArgs(varying)), "Invert: the clip must have a constant format and size");
}

TEST_F(GuardLeakTest, FreeCoreThroughTheTablePrintsTheReport) {
    api->createMap();
    testing::internal::CaptureStderr();
    api->freeCore(core);
    // The core is gone already; null keeps TearDown from freeing it again.
    core = nullptr;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "embedded host report:\nleak: a map with 0 keys was never freed\n");
}

TEST_F(GuardLeakTest, WritingIntoAFrameOfAnotherFilterIsFatal) {
    // The whole of run executes in the child process, so no node or map is left in this one for
    // TearDown to report.
    EXPECT_DEATH(run("WriteShared", nullptr, 0, 0),
                 "getWritePtr: Gray8 40x30 frame made by 'source' for frame 0 is read-only");
}

TEST_F(GuardLeakTest, APluginsFailedReadWithoutErrorPointerIsFatal) {
    EXPECT_DEATH(invokeError(faulty, "ReadMissing", api->createMap()),
                 "propGetInt: property read unsuccessful due to a missing key but no error output: 'missing'");
}

TEST_F(GuardLeakTest, UsingANodeAfterItsLastReferenceIsFatal) {
    VSNodeRef* node = source(gray8, 8, 8, 1);
    api->freeNode(node);
    // The host must still know the node by name after its last reference is gone, to say which one
    // was misused.
    EXPECT_DEATH(api->getVideoInfo(node), "getVideoInfo: node 'source' was used after its last reference was freed");
    EXPECT_DEATH(api->freeNode(node), "freeNode: node 'source' has no references left");
}

}  // namespace
}  // namespace hosttest
