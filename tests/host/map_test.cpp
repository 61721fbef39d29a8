// Maps through the version 3 face: typed multi-element values, append modes,
// read errors, error state, and the references a map holds.
#include <cstring>

#include "host_test_support.h"

namespace hosttest {
namespace {

using namespace vs3;

// Adds a map that the fixture owns; a test that frees it must set the member to null.
class MapTest : public HostTest {
protected:
    VSMap* map = nullptr;
    void SetUp() override {
        HostTest::SetUp();
        map = api->createMap();
    }
    void TearDown() override {
        // Freed before the base class ends the core, or the report would list the map as a leak.
        api->freeMap(map);
        HostTest::TearDown();
    }
};

TEST_F(MapTest, HoldsTypedValuesUnderSortedKeys) {
    EXPECT_EQ(api->propSetInt(map, "b", 1, paReplace), 0);
    EXPECT_EQ(api->propSetInt(map, "b", 2, paAppend), 0);
    EXPECT_EQ(api->propSetFloat(map, "a", 0.5, paReplace), 0);
    // The null in the middle shows that the given size of 3 counts and not the end of a string.
    const char bytes[] = {'x', '\0', 'y'};
    EXPECT_EQ(api->propSetData(map, "c", bytes, 3, paReplace), 0);
    EXPECT_EQ(api->propSetData(map, "c", "text", -1, paAppend), 0);

    ASSERT_EQ(api->propNumKeys(map), 3);
    // The keys were set in the order b, a, c but are listed alphabetically.
    EXPECT_STREQ(api->propGetKey(map, 0), "a");
    EXPECT_STREQ(api->propGetKey(map, 2), "c");
    EXPECT_EQ(api->propGetType(map, "a"), ptFloat);
    EXPECT_EQ(api->propGetType(map, "b"), ptInt);
    EXPECT_EQ(api->propGetType(map, "c"), ptData);
    EXPECT_EQ(api->propGetType(map, "none"), ptUnset);
    EXPECT_EQ(api->propNumElements(map, "b"), 2);
    // A missing key gives -1, which tells it from a touched key without values, where the count is
    // 0.
    EXPECT_EQ(api->propNumElements(map, "none"), -1);

    int err;
    EXPECT_EQ(api->propGetInt(map, "b", 1, &err), 2);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(api->propGetFloat(map, "a", 0, &err), 0.5);
    EXPECT_EQ(api->propGetDataSize(map, "c", 0, &err), 3);
    EXPECT_EQ(std::memcmp(api->propGetData(map, "c", 0, &err), bytes, 3), 0);
    EXPECT_STREQ(api->propGetData(map, "c", 1, &err), "text");

    EXPECT_EQ(api->propSetInt(map, "b", 7, paReplace), 0);
    EXPECT_EQ(api->propNumElements(map, "b"), 1);
    EXPECT_EQ(api->propSetFloat(map, "b", 1.0, paReplace), 0);  // replacing may change the type
    EXPECT_EQ(api->propGetType(map, "b"), ptFloat);
    // The result is 1 when the key was there and 0 when it was not.
    EXPECT_EQ(api->propDeleteKey(map, "b"), 1);
    EXPECT_EQ(api->propDeleteKey(map, "b"), 0);
}

TEST_F(MapTest, ReadsReportUnsetTypeAndIndexErrors) {
    api->propSetInt(map, "i", 5, paReplace);
    struct Case {
        const char* key;
        int index;
        int expected;
    };
    for (Case c : {Case{"i", 0, 0}, Case{"missing", 0, peUnset}, Case{"i", 1, peIndex}, Case{"i", -1, peIndex}}) {
        // Starts at -1 so that a successful read has to write the 0 itself.
        int err = -1;
        api->propGetInt(map, c.key, c.index, &err);
        EXPECT_EQ(err, c.expected) << c.key << "[" << c.index << "]";
    }
    int err = 0;
    // Types must match exactly: an int is not converted to a float.
    api->propGetFloat(map, "i", 0, &err);
    EXPECT_EQ(err, peType);
    api->propGetData(map, "i", 0, &err);
    EXPECT_EQ(err, peType);
    EXPECT_EQ(api->propGetNode(map, "i", 0, &err), nullptr);
    EXPECT_EQ(err, peType);
    EXPECT_EQ(api->propGetIntArray(map, "missing", &err), nullptr);
    EXPECT_EQ(err, peUnset);
}

TEST_F(MapTest, AppendAndTouchRefuseAnotherTypeAndBadKeys) {
    api->propSetInt(map, "i", 5, paReplace);
    // Setters return 1 when they refuse, and the stored value stays as it was.
    EXPECT_EQ(api->propSetFloat(map, "i", 1.0, paAppend), 1);
    EXPECT_EQ(api->propSetFloat(map, "i", 1.0, paTouch), 1);
    EXPECT_EQ(api->propNumElements(map, "i"), 1);
    EXPECT_EQ(api->propSetInt(map, "i", 9, paTouch), 0);  // touching an existing key keeps its values
    EXPECT_EQ(api->propNumElements(map, "i"), 1);
    // Touching a new key creates it with its type but without values; the 0 passed is not stored.
    EXPECT_EQ(api->propSetFloat(map, "t", 0, paTouch), 0);
    EXPECT_EQ(api->propGetType(map, "t"), ptFloat);
    EXPECT_EQ(api->propNumElements(map, "t"), 0);
    // A key must start with a letter or underscore and go on with letters, digits or underscores.
    for (const char* bad : {"", "1x", "a-b", "a b"}) EXPECT_EQ(api->propSetInt(map, bad, 1, paReplace), 1) << bad;
}

TEST_F(MapTest, ArraysRoundTrip) {
    // INT64_MAX would be rounded if it went through a double, and -1e300 would overflow a float,
    // so both show that values are kept at full width.
    const int64_t ints[] = {1, -2, INT64_MAX};
    const double floats[] = {0.25, -1e300};
    EXPECT_EQ(api->propSetIntArray(map, "i", ints, 3), 0);
    EXPECT_EQ(api->propSetFloatArray(map, "f", floats, 2), 0);
    EXPECT_EQ(api->propSetIntArray(map, "bad", ints, -1), 1);
    int err;
    // The array belongs to the map, so the caller does not free it.
    const int64_t* gotInts = api->propGetIntArray(map, "i", &err);
    ASSERT_NE(gotInts, nullptr);
    EXPECT_EQ(gotInts[2], INT64_MAX);
    EXPECT_EQ(api->propGetFloatArray(map, "f", &err)[1], -1e300);
    EXPECT_EQ(api->propGetIntArray(map, "f", &err), nullptr);
    EXPECT_EQ(err, peType);
}

TEST_F(MapTest, SetErrorClearsTheMap) {
    api->propSetInt(map, "i", 5, paReplace);
    EXPECT_EQ(api->getError(map), nullptr);
    // Setting an error also drops the key set above; clearing the map later removes the error in
    // turn.
    api->setError(map, "it failed");
    EXPECT_STREQ(api->getError(map), "it failed");
    EXPECT_EQ(api->propNumKeys(map), 0);
    api->clearMap(map);
    EXPECT_EQ(api->getError(map), nullptr);
}

TEST_F(MapTest, HoldsItsOwnReferences) {
    VSNodeRef* node = source(format(cmGray, stInteger, 8), 16, 8, 2);
    const VSFrameRef* f = frame(node, 0);
    api->propSetNode(map, "node", node, paReplace);
    api->propSetFrame(map, "frame", f, paReplace);
    // From here on the test relies on the map's references to keep the node and the frame alive.
    api->freeNode(node);
    api->freeFrame(f);
    int err;
    VSNodeRef* again = api->propGetNode(map, "node", 0, &err);  // a reference of the caller's own
    EXPECT_EQ(api->getVideoInfo(again)->numFrames, 2);
    api->freeNode(again);
    const VSFrameRef* held = api->propGetFrame(map, "frame", 0, &err);
    EXPECT_EQ(api->getFrameWidth(held, 0), 16);
    api->freeFrame(held);
    api->freeMap(map);  // releases the last references: the report stays empty
    // Keeps TearDown from freeing the map a second time.
    map = nullptr;
}

// Counts its calls through userData, one for each, and returns x + 1 as "r".
void VS_CC addOne(const VSMap* in, VSMap* out, void* userData, VSCore*, const VSAPI* vsapi) {
    ++*static_cast<int*>(userData);
    vsapi->propSetInt(out, "r", vsapi->propGetInt(in, "x", 0, nullptr) + 1, paReplace);
}

// Adds 100 so that one counter can tell frees from calls: 101 means one call and one free, while
// 201 would mean two frees.
void VS_CC countFree(void* userData) { *static_cast<int*>(userData) += 100; }

TEST_F(MapTest, FunctionsAreCalledAndFreedOnce) {
    int calls = 0;
    VSFuncRef* fn = api->createFunc(addOne, &calls, countFree, core, api);
    api->propSetFunc(map, "fn", fn, paReplace);
    api->freeFunc(fn);
    int err;
    VSFuncRef* got = api->propGetFunc(map, "fn", 0, &err);
    VSMap* out = api->createMap();
    api->propSetInt(map, "x", 41, paReplace);
    // The same map serves as the arguments; it also holds the function itself, which addOne
    // ignores.
    api->callFunc(got, map, out, core, api);
    EXPECT_EQ(api->propGetInt(out, "r", 0, &err), 42);
    api->freeMap(out);
    api->freeFunc(got);
    EXPECT_EQ(calls, 1);
    // Both references held by the test are gone, so the map has the last one, and clearing it must
    // run countFree.
    api->clearMap(map);
    EXPECT_EQ(calls, 101);
}

TEST_F(MapTest, FailedReadWithoutErrorPointerIsFatal) {
    api->propSetInt(map, "i", 5, paReplace);
    // Each of these statements dies in a child process, so the map here stays as it was set.
    EXPECT_DEATH(api->propGetInt(map, "x", 0, nullptr),
                 "propGetInt: property read unsuccessful due to a missing key but no error output: 'x'");
    EXPECT_DEATH(api->propGetFloat(map, "i", 0, nullptr), "due to a wrong type");
    EXPECT_DEATH(api->propGetInt(map, "i", 3, nullptr), "due to an out of bounds index");
    api->setError(map, "broken");
    int err;
    // An error pointer does not help here: reading from a map that carries an error is fatal in
    // itself.
    EXPECT_DEATH(api->propGetInt(map, "i", 0, &err), "read of key 'i' from a map with an error set: broken");
}

}  // namespace
}  // namespace hosttest
