// Creation through the host: the checks in their fixed order with their exact
// messages, nothing held after a failure, and what a successful call gives.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "filter_messages.h"
#include "plugin_host.h"
#include "test_clips.h"

namespace hushlet_test {
namespace {


// Runs each case in a host of its own: makeClip builds the input, host.create calls the filter,
// and the error text and node are compared with what the case expects. Rows with two faults expect
// the earlier check's message, which pins the order threshold, method, nsteps, percent, format,
// planes, width, height. Each test frees its frames and nodes before host.finish, since anything
// still held then would count as a leak.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The first two kinds are ordinary clips that can produce frames; the other four exist to be
// turned down by the format check.
enum class Clip { Yuv420P8, Gray8, HalfFloat, Integer32, VariableFormat, VariableSize };

struct ClipCase {
    // The size is used as given for every kind but VariableSize, which replaces it with 0x0.
    Clip clip;
    int width;
    int height;
};

// The caller owns the returned node and must free it before host.finish. The two ordinary formats
// return early through makeSourceClip; the others fill in vi and share the node creation at the
// end.
vs3::VSNodeRef* makeClip(const PluginHost& host, const ClipCase& c) {
    // Zeroing leaves vi.format null, which the VariableFormat case relies on.
    vs3::VSVideoInfo vi{};
    vi.fpsNum = 25;
    vi.fpsDen = 1;
    vi.numFrames = 1;
    vi.width = c.width;
    vi.height = c.height;
    switch (c.clip) {
        case Clip::Yuv420P8:
            return makeSourceClip(host, registerFormat(host, formatNamed("YUV420P8")), c.width, c.height);
        case Clip::Gray8:
            return makeSourceClip(host, registerFormat(host, formatNamed("GRAY8")), c.width, c.height);
        case Clip::HalfFloat:
            // No subsampling, so at 64x48 every plane is large enough and only the sample format
            // is left to reject.
            vi.format = host.api->registerFormat(vs3::cmYUV, vs3::stFloat, 16, 0, 0, host.core);
            break;
        case Clip::Integer32:
            vi.format = host.api->registerFormat(vs3::cmGray, vs3::stInteger, 32, 0, 0, host.core);
            break;
        // A null format is how version 3 marks a clip whose format may change from frame to frame.
        case Clip::VariableFormat:
            break;
        case Clip::VariableSize:
            vi.format = registerFormat(host, formatNamed("GRAY8"));
            // Width and height 0 mark a variable size; the format itself is an accepted one, so
            // only the size can cause the failure.
            vi.width = 0;
            vi.height = 0;
            break;
    }
    // Creation looks only at the video info, so the callback just fails: the tests request no
    // frames from these clips.
    return ehost::createSourceNode(host.core, vi, [](int, std::string* error) -> const vs3::VSFrameRef* {
        *error = "never asked for";
        return nullptr;
    });
}

struct CreationCase {
    const char* what;
    ClipCase clip;
    // Fields a row does not name keep their default member values, so each row shows just what it
    // changes.
    Arguments arguments;
    const char* message;  // null when creation succeeds
};

// The chroma planes are 32x24, large enough to pass, so the arguments alone decide the result.
constexpr ClipCase GOOD = {Clip::Yuv420P8, 64, 48};

class PluginCreation : public testing::TestWithParam<Entry> {};

TEST_P(PluginCreation, TheFirstFailingCheckIsReportedAndNothingIsHeld) {
    // Wide integers are chosen so that plain truncation to 32 bits would hide them: 2^32 + 1 would
    // become method 1 and 2^32 would become plane 0, both valid. 1e-50 is nonzero as a double but
    // 0 as a float. Planes are checked one by one in list order: {1, 2, 1, 9} meets the repeat
    // first, {1, 9, 1} meets the 9 first. For sizes, 4:2:0 at 10x8 has 5x4 chroma, so the width
    // passes and the height fails.
    const CreationCase cases[] = {
        {"threshold 0", GOOD, {.threshold = 0.0}, THRESHOLD_MESSAGE},
        {"threshold rounding to 0", GOOD, {.threshold = 1e-50}, THRESHOLD_MESSAGE},
        {"negative threshold", GOOD, {.threshold = -1.0}, THRESHOLD_MESSAGE},
        {"NaN threshold", GOOD, {.threshold = NaN}, THRESHOLD_MESSAGE},
        {"threshold before method", GOOD, {.threshold = 0.0, .method = 5}, THRESHOLD_MESSAGE},
        {"threshold before format", {Clip::VariableFormat, 0, 0}, {.threshold = NaN}, THRESHOLD_MESSAGE},
        {"method -1", GOOD, {.method = -1}, METHOD_MESSAGE},
        {"method 3", GOOD, {.method = 3}, METHOD_MESSAGE},
        {"method 2^32 + 1 saturates", GOOD, {.method = (std::int64_t{1} << 32) + 1}, METHOD_MESSAGE},
        {"method before nsteps", GOOD, {.method = 5, .nsteps = 0, .percent = 200.0}, METHOD_MESSAGE},
        {"nsteps 0", GOOD, {.nsteps = 0}, NSTEPS_MESSAGE},
        {"nsteps -5", GOOD, {.nsteps = -5}, NSTEPS_MESSAGE},
        {"nsteps -2^40 saturates", GOOD, {.nsteps = -(std::int64_t{1} << 40)}, NSTEPS_MESSAGE},
        {"nsteps before percent", GOOD, {.nsteps = 0, .percent = NaN}, NSTEPS_MESSAGE},
        {"percent -0.5", GOOD, {.percent = -0.5}, PERCENT_MESSAGE},
        {"percent 100.5", GOOD, {.percent = 100.5}, PERCENT_MESSAGE},
        {"NaN percent", GOOD, {.percent = NaN}, PERCENT_MESSAGE},
        {"percent before format", {Clip::HalfFloat, 64, 48}, {.percent = -1.0}, PERCENT_MESSAGE},
        {"half float", {Clip::HalfFloat, 64, 48}, {}, FORMAT_MESSAGE},
        {"32-bit integer", {Clip::Integer32, 64, 48}, {}, FORMAT_MESSAGE},
        {"variable format", {Clip::VariableFormat, 64, 48}, {}, FORMAT_MESSAGE},
        {"variable size", {Clip::VariableSize, 0, 0}, {}, FORMAT_MESSAGE},
        {"format before planes", {Clip::HalfFloat, 64, 48}, {.planes = {7}}, FORMAT_MESSAGE},
        {"plane 3 of three", GOOD, {.planes = {3}}, RANGE_MESSAGE},
        {"plane -1", GOOD, {.planes = {-1}}, RANGE_MESSAGE},
        {"plane 1 of one", {Clip::Gray8, 64, 48}, {.planes = {1}}, RANGE_MESSAGE},
        {"plane 2^32 saturates", GOOD, {.planes = {std::int64_t{1} << 32}}, RANGE_MESSAGE},
        {"plane twice", GOOD, {.planes = {0, 0}}, TWICE_MESSAGE},
        {"repeat before out of range", GOOD, {.planes = {1, 2, 1, 9}}, TWICE_MESSAGE},
        {"out of range before repeat", GOOD, {.planes = {1, 9, 1}}, RANGE_MESSAGE},
        {"planes before sizes", {Clip::Yuv420P8, 8, 8}, {.planes = {1, 1}}, TWICE_MESSAGE},
        {"4:2:0 chroma 4 wide", {Clip::Yuv420P8, 8, 8}, {}, WIDTH_MESSAGE},
        {"4:2:0 chroma 4 wide, chroma only", {Clip::Yuv420P8, 8, 8}, {.planes = {2}}, WIDTH_MESSAGE},
        {"4:2:0 chroma 4 high", {Clip::Yuv420P8, 10, 8}, {}, HEIGHT_MESSAGE},
        {"gray 4 wide", {Clip::Gray8, 4, 64}, {}, WIDTH_MESSAGE},
        {"gray 4 wide and 4 high", {Clip::Gray8, 4, 4}, {}, WIDTH_MESSAGE},
        {"gray 4 high", {Clip::Gray8, 64, 4}, {}, HEIGHT_MESSAGE},
    };
    for (const CreationCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh host for each row ties whatever finish reports to that row alone.
        PluginHost host(GetParam());
        ASSERT_NE(host.plugin, nullptr) << host.loadError;
        vs3::VSNodeRef* clip = makeClip(host, c.clip);
        const Created created = host.create(clip, c.arguments);
        EXPECT_EQ(created.error, c.message);
        EXPECT_EQ(created.node, nullptr);
        // The test gives up its own reference first, so a reference kept by the failed creation
        // would be the one left for finish to find.
        host.api->freeNode(clip);
        EXPECT_EQ(host.finish(), "");
    }
}

TEST_P(PluginCreation, AcceptsTheBoundaryValues) {
    // 2^40 cut to 32 bits would be 0 and fail the nsteps check, so this row passes only if the
    // value saturates. The 8x8 clip is refused above for its 4x4 chroma, yet passes with luma
    // only, because just the selected planes are measured. A side of 5 passes where 4 fails.
    const CreationCase cases[] = {
        {"only the clip", GOOD, {}, nullptr},
        {"percent 0", GOOD, {.percent = 0.0}, nullptr},
        {"percent 100", GOOD, {.percent = 100.0}, nullptr},
        {"nsteps 2^40 saturates and is limited", GOOD, {.nsteps = std::int64_t{1} << 40}, nullptr},
        {"tiny threshold", GOOD, {.threshold = 1e-30}, nullptr},
        {"4:2:0 8x8, luma only", {Clip::Yuv420P8, 8, 8}, {.planes = {0}}, nullptr},
        {"gray 5x5", {Clip::Gray8, 5, 5}, {}, nullptr},
    };
    for (const CreationCase& c : cases) {
        SCOPED_TRACE(c.what);
        PluginHost host(GetParam());
        vs3::VSNodeRef* clip = makeClip(host, c.clip);
        const Created created = host.create(clip, c.arguments);
        EXPECT_EQ(created.error, "");
        ASSERT_NE(created.node, nullptr);
        // Producing a frame shows that the accepted values also work in processing, not just in
        // the checks.
        const vs3::VSFrameRef* frame = host.api->getFrame(0, created.node, nullptr, 0);
        EXPECT_NE(frame, nullptr);
        host.api->freeFrame(frame);
        host.api->freeNode(created.node);
        host.api->freeNode(clip);
        EXPECT_EQ(host.finish(), "");
    }
}

TEST_P(PluginCreation, TheOutputHasTheInputsVideoInfo) {
    PluginHost host(GetParam());
    const vs3::VSAPI* api = host.api;
    vs3::VSNodeRef* clip =
        makeSourceClip(host, registerFormat(host, formatNamed("YUV422P10")), 102, 67, {.numFrames = 7});
    const Created created = host.create(clip, {});
    ASSERT_NE(created.node, nullptr);
    const vs3::VSVideoInfo* in = api->getVideoInfo(clip);
    const vs3::VSVideoInfo* out = api->getVideoInfo(created.node);
    // Registered version 3 formats are shared objects, so equal pointers mean the same format.
    EXPECT_EQ(out->format, in->format);
    EXPECT_EQ(out->width, in->width);
    EXPECT_EQ(out->height, in->height);
    EXPECT_EQ(out->numFrames, in->numFrames);
    EXPECT_EQ(out->fpsNum, in->fpsNum);
    EXPECT_EQ(out->fpsDen, in->fpsDen);
    EXPECT_EQ(out->flags, in->flags);

    // The version 4 face holds the format by value.
    const vs4::VSVideoInfo* in4 = ehost::apiV4()->getVideoInfo(ehost::asV4(clip));
    const vs4::VSVideoInfo* out4 = ehost::apiV4()->getVideoInfo(ehost::asV4(created.node));
    // The structs have no equality operator, so their fields are widened into one vector that
    // compares and prints as a whole.
    const auto fields = [](const vs4::VSVideoInfo& vi) {
        const vs4::VSVideoFormat& f = vi.format;
        return std::vector<std::int64_t>{f.colorFamily, f.sampleType,   f.bitsPerSample, f.bytesPerSample,
                                         f.subSamplingW, f.subSamplingH, f.numPlanes,     vi.fpsNum,
                                         vi.fpsDen,      vi.width,       vi.height,       vi.numFrames};
    };
    EXPECT_EQ(fields(*out4), fields(*in4));
    // Equality alone would also hold if both sides were wrong in the same way, so one field is
    // tied to a known value.
    EXPECT_EQ(out4->format.colorFamily, vs4::cfYUV);
    api->freeNode(created.node);
    api->freeNode(clip);
    EXPECT_EQ(host.finish(), "");
}

TEST_P(PluginCreation, OnlyTheSetOfPlanesMatters) {
    PluginHost host(GetParam());
    const vs3::VSAPI* api = host.api;
    vs3::VSNodeRef* clip = makeSourceClip(host, registerFormat(host, formatNamed("YUV444P8")), 40, 30);
    const Created forward = host.create(clip, {.planes = {0, 2}});
    const Created backward = host.create(clip, {.planes = {2, 0}});
    const vs3::VSFrameRef* a = api->getFrame(0, forward.node, nullptr, 0);
    const vs3::VSFrameRef* b = api->getFrame(0, backward.node, nullptr, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Plane 1 is in neither list and is compared too, so it must also come out the same both ways.
    for (int plane = 0; plane < 3; ++plane) {
        EXPECT_EQ(planeBytes(api, a, plane), planeBytes(api, b, plane));
    }
    api->freeFrame(a);
    api->freeFrame(b);
    api->freeNode(forward.node);
    api->freeNode(backward.node);
    api->freeNode(clip);
    EXPECT_EQ(host.finish(), "");
}

INSTANTIATE_TEST_SUITE_P(PluginEntry, PluginCreation, testing::ValuesIn(ENTRIES), entryTestName);

}  // namespace
}  // namespace hushlet_test
