// The version 4 face over the same core: the entry point chosen, version 4
// signatures, filters with dependencies, nodes shared between the faces, parallel
// frames, the guard and leak checks, and the version 4 map and format functions.
#include <cfloat>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "host_test_support.h"

namespace hosttest {
namespace {

// Exercises the host's version 4 API with the tp4 plugin, on a core that version 3 code uses at
// the same time. SetUp starts a core and loads the plugin; the tests then build filters, fetch
// frames and compare results, turning handles from one face into the other with asV3 and asV4.
// Ownership follows the calls: the helpers free the argument maps they are given, and a clip
// passed to filter4 is used up. Nodes and frames that a test gets back are its own to free.
class V4Test : public HostTest {
protected:
    const vs4::VSAPI* v4 = ehost::apiV4();
    vs4::VSCore* core4 = nullptr;
    vs4::VSPlugin* tp4 = nullptr;

    void SetUp() override {
        HostTest::SetUp();
        start(ehost::CoreOptions{});
    }
    // Can be called again within a test to get a core with other options. It renews core4 and tp4,
    // since the earlier handles belong to the previous core.
    void start(ehost::CoreOptions options) {
        // Overrides whatever the caller set: the parallel test needs four frame calls inside Meet
        // at once, which takes four threads.
        options.threads = 4;
        startCore(options);
        core4 = ehost::asV4(core);
        tp4 = ehost::asV4(load(TP4_PLUGIN, "tp4"));
    }
    std::string entryUsed() {
        vs4::VSMap* args = v4->createMap();
        vs4::VSMap* out = v4->invoke(tp4, "Entry", args);
        // Copied into a std::string because the data belongs to the map, which is freed before
        // returning.
        std::string entry = v4->mapGetData(out, "entry", 0, nullptr);
        v4->freeMap(args);
        v4->freeMap(out);
        return entry;
    }
    // tp4.name over a v3 source node, through the version 4 face.
    vs4::VSNode* filter4(const char* name, vs3::VSNodeRef* clip, vs4::VSMap* args = nullptr) {
        if (!args) args = v4->createMap();
        // The map takes the clip's reference without adding one, so freeing args below releases
        // it.
        v4->mapConsumeNode(args, "clip", ehost::asV4(clip), vs4::maReplace);
        vs4::VSMap* out = v4->invoke(tp4, name, args);
        v4->freeMap(args);
        vs4::VSNode* node = nullptr;
        if (const char* error = v4->mapGetError(out))
            ADD_FAILURE() << error;
        else
            node = v4->mapGetNode(out, "clip", 0, nullptr);
        v4->freeMap(out);
        return node;
    }
    // Frees args and returns the error text, or an empty string if the call succeeded.
    std::string invokeError4(const char* name, vs4::VSMap* args) {
        vs4::VSMap* out = v4->invoke(tp4, name, args);
        v4->freeMap(args);
        std::string error = v4->mapGetError(out) ? v4->mapGetError(out) : "";
        v4->freeMap(out);
        return error;
    }
    // One byte per sample makes a row 16 visible bytes; the row comparison and the expected guard
    // message below rely on that size.
    vs3::VSNodeRef* gray8Source(int frames) { return source(format(vs3::cmGray, vs3::stInteger, 8), 16, 8, frames); }
};

TEST_F(V4Test, LoadsThroughTheVersion4EntryUnlessTheVersion3OneIsForced) {
    EXPECT_EQ(entryUsed(), "v4");
    ehost::CoreOptions options;
    options.forceVersion3Entry = true;
    // The plugin exports both entry points, so the option alone decides which one this second core
    // calls.
    start(options);
    EXPECT_EQ(entryUsed(), "v3");
}

TEST_F(V4Test, ListsPluginIdentityFunctionsAndReturnTypes) {
    EXPECT_EQ(v4->getPluginByID("com.hushlet.tests.tp4", core4), tp4);
    // nullptr starts the walk and is also what ends it; tp4 is the one plugin listed on this core.
    EXPECT_EQ(v4->getNextPlugin(nullptr, core4), tp4);
    EXPECT_EQ(v4->getNextPlugin(tp4, core4), nullptr);
    EXPECT_STREQ(v4->getPluginNamespace(tp4), "tp4");
    EXPECT_STREQ(v4->getPluginName(tp4), "Version 4 test plugin of the embedded host's tests");
    EXPECT_EQ(v4->getPluginVersion(tp4), (1 << 16) | 2);
    std::vector<std::string> names;
    for (vs4::VSPluginFunction* f = v4->getNextPluginFunction(nullptr, tp4); f; f = v4->getNextPluginFunction(f, tp4))
        names.push_back(v4->getPluginFunctionName(f));
    // The functions come in alphabetical order, not in the order of registration, which is Invert,
    // Meet, Echo, Entry.
    EXPECT_EQ(names, (std::vector<std::string>{"Echo", "Entry", "Invert", "Meet"}));
    vs4::VSPluginFunction* invert = v4->getPluginFunctionByName("Invert", tp4);
    EXPECT_STREQ(v4->getPluginFunctionArguments(invert), "clip:vnode;fault:data:opt;");
    EXPECT_STREQ(v4->getPluginFunctionReturnType(invert), "clip:vnode;");
    EXPECT_EQ(v4->getPluginFunctionByName("Nope", tp4), nullptr);
}

TEST_F(V4Test, ChecksArgumentsWithTheVersion4TypeNames) {
    vs4::VSMap* args = v4->createMap();
    // req is required, so it is set here to make the wrong type of c the one thing to complain
    // about.
    v4->mapSetInt(args, "req", 1, vs4::maReplace);
    v4->mapSetInt(args, "c", 1, vs4::maReplace);
    EXPECT_EQ(invokeError4("Echo", args), "tp4.Echo: argument 'c' must be vnode, not int");
    // A new map is needed for each case, since invokeError4 has freed the last one.
    args = v4->createMap();
    v4->mapSetInt(args, "req", 1, vs4::maReplace);
    v4->mapConsumeNode(args, "a", ehost::asV4(gray8Source(1)), vs4::maReplace);
    EXPECT_EQ(invokeError4("Echo", args), "tp4.Echo: argument 'a' must be anode, not vnode");
    EXPECT_EQ(invokeError4("Echo", v4->createMap()), "tp4.Echo: argument 'req' is required");
}

TEST_F(V4Test, NodesAndFramesPassBetweenTheFaces) {
    // A version 3 source, inverted by the version 4 filter, inverted back by the version 3 one.
    vs3::VSNodeRef* src = gray8Source(3);
    // filter4 uses up the reference it gets, and src is still needed for the comparison, so a
    // clone goes in. The addNodeRef below does the same for inverted.
    vs4::VSNode* inverted = filter4("Invert", api->cloneNodeRef(src));
    vs3::VSPlugin* tp = load(TP_PLUGIN, "tp");
    vs3::VSNodeRef* back = filter(tp, "Invert", clipArgs(ehost::asV3(v4->addNodeRef(inverted))));
    const vs4::VSVideoInfo* vi = v4->getVideoInfo(inverted);
    EXPECT_EQ(vi->format.colorFamily, vs4::cfGray);
    EXPECT_EQ(vi->numFrames, 3);
    for (int n = 0; n < 3; ++n) {
        const vs3::VSFrameRef* original = frame(src, n);
        const vs3::VSFrameRef* twice = frame(back, n);
        const vs4::VSFrame* once = v4->getFrame(n, inverted, nullptr, 0);
        ASSERT_NE(once, nullptr);
        // Shows that the frame was produced in the second activation, after its input had become
        // ready.
        EXPECT_EQ(v4->mapGetInt(v4->getFramePropertiesRO(once), "tp4_reason", 0, nullptr), vs4::arAllFramesReady);
        EXPECT_EQ(v4->getReadPtr(once, 0)[5], 255 - api->getReadPtr(original, 0)[5]);
        // Compares row by row over the 16 visible bytes, because the two frames may have different
        // strides and padding is not part of the picture.
        for (int y = 0; y < 8; ++y)
            EXPECT_EQ(std::memcmp(api->getReadPtr(twice, 0) + y * api->getStride(twice, 0),
                                  api->getReadPtr(original, 0) + y * api->getStride(original, 0), 16),
                      0);
        api->freeFrame(original);
        api->freeFrame(twice);
        v4->freeFrame(once);
    }
    api->freeNode(src);
    api->freeNode(back);
    v4->freeNode(inverted);
}

TEST_F(V4Test, AVersion3YCoCgClipIsYuvToVersion4Filters) {
    vs4::VSMap* args = v4->createMap();
    // With a count of 1 the first call meets its own target, so Meet acts as a plain pass-through.
    v4->mapSetInt(args, "count", 1, vs4::maReplace);
    vs4::VSNode* node = filter4("Meet", source(format(vs3::cmYCoCg, vs3::stInteger, 8), 8, 8, 1), args);
    EXPECT_EQ(v4->getVideoInfo(node)->format.colorFamily, vs4::cfYUV);
    char error[256] = "";
    const vs4::VSFrame* f = v4->getFrame(0, node, error, sizeof error);  // the source's YCoCg frame itself
    EXPECT_NE(f, nullptr) << error;
    v4->freeFrame(f);
    v4->freeNode(node);
}

TEST_F(V4Test, TheHostHoldsItsOwnReferenceToEachDependency) {
    vs3::VSNodeRef* src = gray8Source(2);
    vs4::VSNode* node = filter4("Invert", src);  // the client's reference of src went into the arguments
    // The map that held the client's reference is already freed, so the source lives on through
    // the filter's and the host's references alone.
    const vs4::VSFrame* f = v4->getFrame(1, node, nullptr, 0);
    EXPECT_NE(f, nullptr);
    v4->freeFrame(f);
    v4->freeNode(node);  // the filter frees its reference, the host its own: nothing is left
}

TEST_F(V4Test, FailedDependencyFailsTheVersion4Filter) {
    vs3::VSPlugin* tp = load(TP_PLUGIN, "tp");
    vs3::VSMap* args = clipArgs(gray8Source(3));
    // Frame 1 of the source fails with "boom"; Invert asks for the same frame number, so its frame
    // 1 has to fail with that text unchanged.
    api->propSetInt(args, "frame", 1, vs3::paReplace);
    api->propSetData(args, "message", "boom", -1, vs3::paReplace);
    vs4::VSNode* node = filter4("Invert", filter(tp, "Fail", args));
    char error[64] = "";
    EXPECT_EQ(v4->getFrame(1, node, error, sizeof error), nullptr);
    EXPECT_STREQ(error, "boom");
    v4->freeFrame(v4->getFrame(0, node, error, sizeof error));
    v4->freeNode(node);
}

// Collects the results of asynchronous requests. The callback may run on host threads while the
// test waits, so errors is touched under the mutex.
struct Arrivals {
    std::mutex mutex;
    std::condition_variable done;
    std::vector<std::string> errors;
    static void VS_CC arrive(void* self, const vs4::VSFrame* f, int, vs4::VSNode*, const char* errorMsg) {
        auto* a = static_cast<Arrivals*>(self);
        ehost::apiV4()->freeFrame(f);
        std::lock_guard lock(a->mutex);
        // Success is stored as an empty string, so each frame adds one entry either way and the
        // waiting test sees its count even when frames fail.
        a->errors.push_back(f ? "" : errorMsg);
        // Notifying with the mutex still held keeps the waiter from returning, and from destroying
        // this stack object, before the call is over.
        a->done.notify_all();
    }
};

TEST_F(V4Test, ParallelFilterRunsFrameCallsAtOnce) {
    vs4::VSMap* args = v4->createMap();
    // Each of the four calls waits for the other three. Run one at a time they would hit Meet's 5
    // second timeout and deliver errors.
    v4->mapSetInt(args, "count", 4, vs4::maReplace);
    vs4::VSNode* node = filter4("Meet", gray8Source(4), args);
    Arrivals arrivals;
    for (int n = 0; n < 4; ++n) v4->getFrameAsync(n, node, Arrivals::arrive, &arrivals);
    {
        std::unique_lock lock(arrivals.mutex);
        // Needs no timeout of its own, as Meet's timeout turns missing parallelism into four
        // failed frames that still arrive. It must finish before arrivals goes out of scope.
        arrivals.done.wait(lock, [&] { return arrivals.errors.size() == 4; });
    }
    EXPECT_EQ(arrivals.errors, std::vector<std::string>(4, ""));
    v4->freeNode(node);
}

TEST_F(V4Test, GuardAndLeakChecksCatchAVersion4Filter) {
    // Both faults run on the same core, one filter each, and finishCore returns the two reports
    // together.
    for (const char* fault : {"past_width", "leak_frame"}) {
        vs4::VSMap* args = v4->createMap();
        v4->mapSetData(args, "fault", fault, -1, vs4::dtUtf8, vs4::maReplace);
        vs4::VSNode* node = filter4("Invert", gray8Source(2), args);
        v4->freeFrame(v4->getFrame(0, node, nullptr, 0));
        v4->freeNode(node);
    }
    // The leak is listed first although its filter ran second. Visible bytes are 0 to 15, so the
    // stray write of "past_width" lands on byte 16.
    EXPECT_EQ(finishCore(),
              "leak: Gray8 16x8 frame made by 'Invert' for frame 0 still has 1 reference\n"
              "guard violation: Gray8 16x8 frame made by 'Invert' for frame 0, plane 0: written outside its rows "
              "(byte 16 of row 0, past its 16 visible bytes)\n");
}

TEST_F(V4Test, MapFunctions) {
    vs4::VSMap* map = v4->createMap();
    int err;
    // 2 to the power 40 does not fit an int, so the saturated reads must clamp to INT_MAX and
    // INT_MIN instead of cutting off high bits.
    v4->mapSetInt(map, "big", int64_t{1} << 40, vs4::maReplace);
    v4->mapSetInt(map, "big", -(int64_t{1} << 40), vs4::maAppend);
    EXPECT_EQ(v4->mapGetIntSaturated(map, "big", 0, &err), INT_MAX);
    EXPECT_EQ(v4->mapGetIntSaturated(map, "big", 1, &err), INT_MIN);
    v4->mapSetFloat(map, "f", 1e300, vs4::maReplace);
    v4->mapSetFloat(map, "f", std::nan(""), vs4::maAppend);
    v4->mapSetFloat(map, "f", 0.1, vs4::maAppend);
    // 1e300 is clamped to the largest float rather than becoming infinity, while NaN passes
    // through and 0.1 is rounded to the nearest float.
    EXPECT_EQ(v4->mapGetFloatSaturated(map, "f", 0, &err), FLT_MAX);
    EXPECT_TRUE(std::isnan(v4->mapGetFloatSaturated(map, "f", 1, &err)));
    EXPECT_EQ(v4->mapGetFloatSaturated(map, "f", 2, &err), 0.1f);
    EXPECT_EQ(v4->mapGetType(map, "f"), vs4::ptFloat);
    // An explicit length wins over the terminator: 3 of the 5 characters are stored.
    v4->mapSetData(map, "d", "bytes", 3, vs4::dtBinary, vs4::maReplace);
    EXPECT_EQ(v4->mapGetDataTypeHint(map, "d", 0, &err), vs4::dtBinary);
    EXPECT_EQ(v4->mapGetDataSize(map, "d", 0, &err), 3);
    // Returns 0 when the key is created and 1 when it already exists; the second call leaves the
    // type at ptVideoNode.
    EXPECT_EQ(v4->mapSetEmpty(map, "e", vs4::ptVideoNode), 0);
    EXPECT_EQ(v4->mapSetEmpty(map, "e", vs4::ptInt), 1);
    EXPECT_EQ(v4->mapGetType(map, "e"), vs4::ptVideoNode);
    EXPECT_EQ(v4->mapNumElements(map, "e"), 0);
    EXPECT_EQ(v4->mapConsumeNode(map, "e", ehost::asV4(gray8Source(1)), vs4::maAppend), 0);     // the map owns it now
    EXPECT_EQ(v4->mapConsumeNode(map, "1bad", ehost::asV4(gray8Source(1)), vs4::maAppend), 1);  // and frees it
    vs4::VSMap* copy = v4->createMap();
    v4->mapSetInt(copy, "big", 5, vs4::maReplace);
    v4->mapSetInt(copy, "mine", 5, vs4::maReplace);
    v4->copyMap(map, copy);
    // map holds big, f, d and e, as "1bad" was refused; with the copy's own "mine" that makes 5.
    EXPECT_EQ(v4->mapNumKeys(copy), 5);
    // The copied key replaces the old one: two elements, not the existing 5 plus two more.
    EXPECT_EQ(v4->mapNumElements(copy, "big"), 2);
    EXPECT_EQ(v4->mapGetType(copy, "e"), vs4::ptVideoNode);
    v4->mapSetError(copy, "failed");
    // Once an error is set, reading a value reports peError through err. The same read with no err
    // pointer ends the process, as the next check shows.
    v4->mapGetInt(copy, "mine", 0, &err);
    EXPECT_EQ(err, vs4::peError);
    // A death test runs its statement in a child process, so both maps still exist here and are
    // freed below.
    EXPECT_DEATH(v4->mapGetInt(copy, "mine", 0, nullptr), "due to an error set on the map but no error output");
    EXPECT_DEATH(v4->mapSetInt(map, "x", 1, 2), "mapSetInt: invalid append mode 2");
    v4->freeMap(copy);
    v4->freeMap(map);
}

TEST_F(V4Test, FormatFunctions) {
    vs4::VSVideoFormat f{};
    ASSERT_EQ(v4->queryVideoFormat(&f, vs4::cfYUV, vs4::stInteger, 10, 1, 1, core4), 1);
    EXPECT_EQ(f.bytesPerSample, 2);
    EXPECT_EQ(f.numPlanes, 3);
    char name[32];
    ASSERT_EQ(v4->getVideoFormatName(&f, name), 1);
    EXPECT_STREQ(name, "YUV420P10");
    uint32_t id = v4->queryVideoFormatID(vs4::cfYUV, vs4::stInteger, 10, 1, 1, core4);
    // The ID packs family, sample type, bits and the two subsampling shifts into bit fields. Here
    // that is 3, 0, 10, 1 and 1, or 0x300A0101; the integer sample type adds nothing.
    EXPECT_EQ(id, (3u << 28) | (10u << 16) | (1u << 8) | 1u);
    vs4::VSVideoFormat byId{};
    ASSERT_EQ(v4->getVideoFormatByID(&byId, id, core4), 1);
    // The structure is seven ints without padding, so comparing raw bytes compares every field.
    EXPECT_EQ(std::memcmp(&byId, &f, sizeof f), 0);
    // RGB cannot be subsampled. The failed query also overwrites f, which held the YUV format
    // until now.
    EXPECT_EQ(v4->queryVideoFormat(&f, vs4::cfRGB, vs4::stInteger, 8, 1, 0, core4), 0);
    EXPECT_EQ(f.colorFamily, vs4::cfUndefined);
    EXPECT_EQ(v4->queryVideoFormatID(vs4::cfGray, vs4::stFloat, 8, 0, 0, core4), 0u);
    // Consistent except for one field: 8-bit samples that claim 2 bytes each. Naming it fails
    // quietly with 0, while making a frame from it is fatal.
    vs4::VSVideoFormat forged{vs4::cfGray, vs4::stInteger, 8, 2, 0, 0, 1};
    EXPECT_EQ(v4->getVideoFormatName(&forged, name), 0);
    EXPECT_DEATH(v4->newVideoFrame(&forged, 8, 8, nullptr, core4), "newVideoFrame: invalid video format");
}

TEST_F(V4Test, UnsupportedSlotsSaySo) {
    // An unsupported slot holds a function that stops the process and names itself, so a plugin
    // using one gets a clear message instead of a jump through a null pointer.
    EXPECT_DEATH(v4->addLogHandler(nullptr, nullptr, nullptr, core4),
                 "not supported by the embedded host: addLogHandler");
    EXPECT_DEATH(v4->getAudioInfo(nullptr), "not supported by the embedded host: getAudioInfo");
}

}  // namespace
}  // namespace hosttest
