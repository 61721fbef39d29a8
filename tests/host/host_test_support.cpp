/*
 * Gives each test a running host core and wraps the version 3 calls that tests repeat. SetUp
 * starts the core and TearDown ends it, expecting an empty report; startCore ends a running core
 * in the same way before it makes another. A clip usually goes from source, whose frames
 * patternFrame fills on request, through clipArgs into an argument map, then to filter and on to
 * frame. Argument maps are freed by filter and invokeError and the node by clipArgs, while
 * returned nodes and frames belong to the caller.
 */
#include "host_test_support.h"

#include <string>
#include <vector>

#include "test_emulator.h"

namespace hosttest {

void HostTest::SetUp() {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // That style starts the test program anew for each death test: under an
    // emulator, through it.
    if (!hushlet_test::TEST_EMULATOR.empty()) {
        std::vector<std::string> command = testing::internal::GetArgvs();
        // The emulator goes in front of the program's own path, so the child starts as emulator,
        // program, arguments.
        command.emplace(command.begin(), hushlet_test::TEST_EMULATOR);
        testing::internal::SetInjectableArgvs(command);
    }
    startCore(ehost::CoreOptions{});
}

void HostTest::TearDown() {
    // Null when the test has already ended its core and checked the report itself.
    if (core) {
        EXPECT_EQ(finishCore(), "");
    }
}

void HostTest::startCore(const ehost::CoreOptions& options) {
    if (core) {
        EXPECT_EQ(finishCore(), "");
    }
    core = ehost::createCore(options);
}

std::string HostTest::finishCore() {
    std::string report = ehost::freeCoreAndReport(core);
    core = nullptr;
    return report;
}

vs3::VSPlugin* HostTest::load(const std::string& path, const char* ns) {
    std::string error;
    EXPECT_TRUE(ehost::loadPlugin(core, path, &error)) << error;
    return api->getPluginByNs(ns, core);
}

const vs3::VSFormat* HostTest::format(int colorFamily, int sampleType, int bits, int ssW, int ssH) {
    return api->registerFormat(colorFamily, sampleType, bits, ssW, ssH, core);
}

vs3::VSFrameRef* HostTest::patternFrame(const vs3::VSFormat* f, int width, int height, int n) {
    vs3::VSFrameRef* frame = api->newVideoFrame(f, width, height, nullptr, core);
    for (int p = 0; p < f->numPlanes; ++p) {
        uint8_t* data = api->getWritePtr(frame, p);
        int rowBytes = api->getFrameWidth(frame, p) * f->bytesPerSample;
        // Writes the visible bytes only; touching the row padding would damage the guard bytes and
        // show up in the report.
        for (int y = 0; y < api->getFrameHeight(frame, p); ++y)
            for (int b = 0; b < rowBytes; ++b) data[y * api->getStride(frame, p) + b] = patternByte(b, y, p, n);
    }
    api->propSetInt(api->getFramePropsRW(frame), "n", n, vs3::paReplace);
    return frame;
}

vs3::VSNodeRef* HostTest::source(const vs3::VSFormat* f, int width, int height, int numFrames) {
    vs3::VSVideoInfo vi{f, 25, 1, width, height, numFrames, 0};
    return ehost::createSourceNode(
        core, vi, [this, f, width, height](int n, std::string*) { return patternFrame(f, width, height, n); });
}

vs3::VSNodeRef* HostTest::filter(vs3::VSPlugin* plugin, const char* name, vs3::VSMap* args) {
    vs3::VSMap* out = api->invoke(plugin, name, args);
    api->freeMap(args);
    vs3::VSNodeRef* node = nullptr;
    if (const char* error = api->getError(out))
        ADD_FAILURE() << name << ": " << error;
    else
        node = api->propGetNode(out, "clip", 0, nullptr);
    api->freeMap(out);
    return node;
}

std::string HostTest::invokeError(vs3::VSPlugin* plugin, const char* name, vs3::VSMap* args) {
    vs3::VSMap* out = api->invoke(plugin, name, args);
    api->freeMap(args);
    // The text belongs to out, so it is copied before the map is freed.
    std::string error = api->getError(out) ? api->getError(out) : "";
    api->freeMap(out);
    return error;
}

const vs3::VSFrameRef* HostTest::frame(vs3::VSNodeRef* node, int n) {
    char error[512] = "";
    const vs3::VSFrameRef* f = api->getFrame(n, node, error, sizeof error);
    EXPECT_NE(f, nullptr) << "frame " << n << ": " << error;
    return f;
}

std::string HostTest::frameError(vs3::VSNodeRef* node, int n) {
    char error[512] = "";
    const vs3::VSFrameRef* f = api->getFrame(n, node, error, sizeof error);
    api->freeFrame(f);
    // After the free above, f only tells success from failure and is not read through.
    return f ? "" : error;
}

vs3::VSMap* HostTest::clipArgs(vs3::VSNodeRef* node) {
    vs3::VSMap* args = api->createMap();
    api->propSetNode(args, "clip", node, vs3::paReplace);
    // The map holds a reference of its own, so the node lives on in it.
    api->freeNode(node);
    return args;
}

}  // namespace hosttest
