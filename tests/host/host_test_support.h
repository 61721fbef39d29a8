// A fixture for driving the embedded host through its version 3 face: a core per
// test whose report must come back empty, plugins, and a source node of patterned
// frames (each with its number in the property "n").
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "embedded_host.h"

namespace hosttest {

// Byte b of row y of plane p of source frame n.
inline uint8_t patternByte(int b, int y, int p, int n) { return static_cast<uint8_t>(b * 3 + y * 7 + p * 50 + n * 11); }

class HostTest : public ::testing::Test {
protected:
    const vs3::VSAPI* api = ehost::apiV3();
    vs3::VSCore* core = nullptr;

    void SetUp() override;
    void TearDown() override;

    void startCore(const ehost::CoreOptions& options);
    // Frees the core and returns its report; the test's own check of it replaces TearDown's.
    std::string finishCore();

    // Loads the plugin at path and returns it by its namespace.
    vs3::VSPlugin* load(const std::string& path, const char* ns);
    const vs3::VSFormat* format(int colorFamily, int sampleType, int bits, int ssW = 0, int ssH = 0);
    vs3::VSNodeRef* source(const vs3::VSFormat* format, int width, int height, int numFrames);
    vs3::VSFrameRef* patternFrame(const vs3::VSFormat* format, int width, int height, int n);

    // Invokes name with args (freed here); the "clip" of the result, or null after a test failure.
    vs3::VSNodeRef* filter(vs3::VSPlugin* plugin, const char* name, vs3::VSMap* args);
    // The error of invoking name with args (freed here), or empty.
    std::string invokeError(vs3::VSPlugin* plugin, const char* name, vs3::VSMap* args);
    // Frame n of node, failing the test on an error.
    const vs3::VSFrameRef* frame(vs3::VSNodeRef* node, int n);
    // The error of getting frame n of node (the frame is freed when there is one).
    std::string frameError(vs3::VSNodeRef* node, int n);

    // A map holding node under "clip", and the node's reference released.
    vs3::VSMap* clipArgs(vs3::VSNodeRef* node);
};

}  // namespace hosttest
