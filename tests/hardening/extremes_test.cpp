// The filter at the edges of what it accepts: the smallest planes, very wide and
// very tall ones, an 8K frame with the level limit at its largest, clips too large
// to make a frame of in a test, and 64-bit arguments that must saturate rather
// than wrap.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "instrumentation.h"
#include "plugin_host.h"
#include "reference_denoise.h"
#include "test_clips.h"

namespace hushlet_test {
namespace {

// Cut to 32 bits, the largest value would become -1 and the smallest 0, so a plain narrowing shows
// up as a wrong answer.
constexpr std::int64_t INT64_LARGEST = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t INT64_SMALLEST = std::numeric_limits<std::int64_t>::min();
// Its low 32 bits are zero, so adding or subtracting it leaves a value unchanged after a wrap to
// 32 bits.
constexpr std::int64_t TWO_TO_32 = std::int64_t{1} << 32;
// Accepted as a threshold but refused as a percent, and the cases below cover both.
constexpr double INFINITE = std::numeric_limits<double>::infinity();

// Both chroma sides are shifted right by 2, so a 20x20 frame has 5x5 chroma planes.
constexpr FormatCase YUV410P16 = {"YUV410P16", vs3::cmYUV, vs3::stInteger, 16, 2, 2};

struct FrameCase {
    const char* what;
    FormatCase format;
    int width;
    int height;
    Arguments arguments;
    SourceOptions source = {};
};

// Frame 0 against the reference composition, plane by plane; the host's report
// shows that nothing was written outside the frame or left behind.
void expectReferenceFrame(Entry entry, const FrameCase& c) {
    // Names the case in any failure below. A failed ASSERT leaves just this function, so the loop
    // of the caller goes on to its next case.
    SCOPED_TRACE(std::string(c.what) + ", " + c.format.name + " " + std::to_string(c.width) + "x" +
                 std::to_string(c.height));
    PluginHost host(entry);
    ASSERT_NE(host.plugin, nullptr) << host.loadError;
    const vs3::VSAPI* api = host.api;
    const vs3::VSFormat* format = registerFormat(host, c.format);
    vs3::VSNodeRef* source = makeSourceClip(host, format, c.width, c.height, c.source);
    const Created filtered = host.create(source, c.arguments);
    ASSERT_EQ(filtered.error, "");
    char error[256] = {};
    const vs3::VSFrameRef* in = api->getFrame(0, source, error, sizeof error);
    const vs3::VSFrameRef* out = api->getFrame(0, filtered.node, error, sizeof error);
    ASSERT_NE(out, nullptr) << error;
    for (int plane = 0; plane < format->numPlanes; ++plane) {
        // The comparison is exact, for float planes too: the reference gets the same input frame
        // and arguments, and no tolerance is allowed.
        EXPECT_EQ(planeBytes(api, out, plane), expectedPlane(api, in, plane, c.arguments)) << "plane " << plane;
    }
    // Frames and nodes must be released before finish, or the host would still see them in use
    // when it makes its report.
    api->freeFrame(in);
    api->freeFrame(out);
    api->freeNode(filtered.node);
    api->freeNode(source);
    EXPECT_EQ(host.finish(), "");
}

using HardeningExtremes = testing::TestWithParam<Entry>;

// The short sides are chosen so that the smallest plane has 5 samples, the least a line step
// takes. Halved chroma needs a 10-sample side for that, and the wide 16384x10 frame has chroma of
// 8192x5. The threshold of 1e300 lies far above the largest float, about 3.4e38, while the last
// case sits exactly on that limit.
TEST_P(HardeningExtremes, SmallestWideAndTallPlanesMatchTheReference) {
    const FrameCase cases[] = {
        {"smallest, levels asked far beyond", formatNamed("GRAY8"), 5, 5, {.nsteps = INT64_LARGEST}},
        {"smallest chroma", formatNamed("YUV420P8"), 10, 10, {.method = 1}},
        {"smallest chroma at 4:1:0", YUV410P16, 20, 20, {.method = 0, .nsteps = 3}},
        {"smallest float with odd samples", formatNamed("YUV444PS"), 5, 5, {.method = 2}, {.oddFloats = true}},
        {"wide", formatNamed("GRAY16"), 8192, 5, {.method = 1}},
        {"tall", formatNamed("GRAYS"), 5, 8192, {.method = 0}, {.oddFloats = true}},
        {"wide chroma", formatNamed("YUV420P10"), 16384, 10, {}},
        {"tall RGB", formatNamed("RGB24"), 5, 8192, {.planes = {2, 1}}},
        {"infinite threshold", formatNamed("RGBS"), 37, 29, {.threshold = INFINITE, .method = 2}, {.oddFloats = true}},
        {"threshold beyond float", formatNamed("YUV444P12"), 37, 29, {.threshold = 1e300, .method = 1}},
        {"largest float threshold", formatNamed("GRAYS"), 37, 29,
         {.threshold = std::numeric_limits<float>::max(), .method = 2},
         {.oddFloats = true}},
    };
    for (const FrameCase& c : cases) {
        expectReferenceFrame(GetParam(), c);
    }
}

// Once, through the entry point a current host loads. With percent 0 an 8-bit
// plane must come back exactly, which checks every level of the transform at this
// size far faster than the reference could; the level-size tables the frame
// allocates show that the smaller side of 4320 allowed 11 levels.
TEST(HardeningExtremes, An8kFrameComesBackExactlyWithElevenLevels) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "one frame has nothing to race with, and the thread checks make it take many seconds";
#endif
    constexpr int WIDTH = 7680;
    constexpr int HEIGHT = 4320;
    // A level needs a side of at least 5 samples. Halving 4320 and rounding up gives 2160, 1080,
    // 540, 270, 135, 68, 34, 17, 9, 5, so the eleventh level splits 5 into 3 and 2, and 3 is too
    // short for a twelfth.
    constexpr int LEVELS = 11;
    const Instrumentation& instrumentation = loadInstrumentation();
    ASSERT_TRUE(instrumentation.ready()) << "the instrumented plugin did not load";
    PluginHost host(Entry::Version4, INSTRUMENTED_PLUGIN);
    const vs3::VSAPI* api = host.api;
    vs3::VSNodeRef* source = makeSourceClip(host, registerFormat(host, formatNamed("GRAY8")), WIDTH, HEIGHT);
    // Asking for the largest possible nsteps leaves the plane size as the limit on the number of
    // levels.
    const Created filtered = host.create(source, {.nsteps = INT64_LARGEST, .percent = 0.0});
    ASSERT_EQ(filtered.error, "");
    // Counting starts after creation, so the list is about the frame request and not about setting
    // up the filter.
    instrumentation.startCounting(-1);
    char error[256] = {};
    const vs3::VSFrameRef* out = api->getFrame(0, filtered.node, error, sizeof error);
    ASSERT_NE(out, nullptr) << error;
    const std::vector<Allocation> allocations = instrumentation.allocations();
    // Has to be an ASSERT, because the loop below indexes entries 5 to 8. It also ties the test to
    // the order of the frame's allocations: adding or moving one means changing these numbers.
    ASSERT_EQ(allocations.size(), 9u);
    for (std::size_t table = 5; table < 9; ++table) {
        EXPECT_EQ(allocations[table], (Allocation{LEVELS * sizeof(int), false})) << "table " << table - 5;
    }
    const vs3::VSFrameRef* in = api->getFrame(0, source, error, sizeof error);
    // Wrapped in EXPECT_TRUE so that a mismatch doesn't print its operands; the plane has
    // 33,177,600 samples.
    EXPECT_TRUE(planeBytes(api, out, 0) == planeBytes(api, in, 0));
    api->freeFrame(in);
    api->freeFrame(out);
    api->freeNode(filtered.node);
    api->freeNode(source);
    EXPECT_EQ(host.finish(), "");
}

// One attempt to create the filter. No frame is requested from it, which is why sizes far beyond
// memory can be listed.
struct CreationCase {
    const char* what;
    const char* format;
    int width;
    int height;
    Arguments arguments;
    const char* message;  // null when creation succeeds
};

// Compared with the whole error text, prefix included, so any change of wording in the plugin has
// to be made here too.
constexpr const char* METHOD_MESSAGE = "Hushlet: method must be set to 0, 1 or 2";
constexpr const char* NSTEPS_MESSAGE = "Hushlet: nsteps must be greater than or equal to 1";
constexpr const char* RANGE_MESSAGE = "Hushlet: plane index out of range";
constexpr const char* TWICE_MESSAGE = "Hushlet: plane specified twice";
constexpr const char* PERCENT_MESSAGE = "Hushlet: percent must be between 0.0 and 100.0 (inclusive)";

// A value that wraps to a valid one must still be refused, and one that wraps to
// an invalid one accepted.
TEST_P(HardeningExtremes, SixtyFourBitArgumentsSaturateAndHugeClipsAreCreated) {
    const std::vector<std::int64_t> longRepeat(1000, 1);
    // 999 repeats of a bad index, then one valid index at the end. The expected message is the
    // range one, so the range check has to win over the check for duplicates.
    std::vector<std::int64_t> longOutOfRange(1000, INT64_LARGEST);
    longOutOfRange[999] = 0;
    // The wrap cases pair a value with what its low 32 bits hold: 1 - 2^32 is -4294967295 but
    // would wrap to a valid 1. Plane 2^32 after 0 would wrap to a second 0 and give the duplicate
    // message instead. The side of 16385 is the smallest with 13 levels, as 16384 halves down to 4
    // after 12, and 32770 gives chroma of that same side.
    const CreationCase cases[] = {
        {"method 2^32 would wrap to 0", "YUV420P8", 64, 48, {.method = TWO_TO_32}, METHOD_MESSAGE},
        {"method 2 - 2^32 would wrap to 2", "YUV420P8", 64, 48, {.method = 2 - TWO_TO_32}, METHOD_MESSAGE},
        {"method of the smallest 64-bit value", "YUV420P8", 64, 48, {.method = INT64_SMALLEST}, METHOD_MESSAGE},
        {"nsteps 2^32 would wrap to 0", "YUV420P8", 64, 48, {.nsteps = TWO_TO_32}, nullptr},
        {"nsteps 1 - 2^32 would wrap to 1", "YUV420P8", 64, 48, {.nsteps = 1 - TWO_TO_32}, NSTEPS_MESSAGE},
        {"nsteps of the smallest 64-bit value", "YUV420P8", 64, 48, {.nsteps = INT64_SMALLEST}, NSTEPS_MESSAGE},
        {"plane -2^32 would wrap to 0", "YUV420P8", 64, 48, {.planes = {-TWO_TO_32}}, RANGE_MESSAGE},
        {"plane 2^32 + 1 would wrap to 1", "YUV420P8", 64, 48, {.planes = {TWO_TO_32 + 1}}, RANGE_MESSAGE},
        {"plane 2^32 after 0 would repeat it", "YUV420P8", 64, 48, {.planes = {0, TWO_TO_32}}, RANGE_MESSAGE},
        {"planes of the extreme 64-bit values", "YUV420P8", 64, 48, {.planes = {INT64_SMALLEST, INT64_LARGEST}},
         RANGE_MESSAGE},
        {"a thousand repeats", "YUV420P8", 64, 48, {.planes = longRepeat}, TWICE_MESSAGE},
        {"a thousand out of range", "YUV420P8", 64, 48, {.planes = longOutOfRange}, RANGE_MESSAGE},
        {"infinite percent", "YUV420P8", 64, 48, {.percent = INFINITE}, PERCENT_MESSAGE},
        {"13 levels on 16385 square luma", "GRAY8", 16385, 16385, {.nsteps = INT64_LARGEST}, nullptr},
        {"13 levels on 16385 square chroma", "YUV420P16", 32770, 32770, {.nsteps = INT64_LARGEST}, nullptr},
        {"the widest side the host takes", "GRAYS", std::numeric_limits<int>::max(), 5, {.nsteps = INT64_LARGEST},
         nullptr},
        {"the tallest side the host takes", "RGB48", 5, std::numeric_limits<int>::max(), {}, nullptr},
    };
    for (const CreationCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh host for each case keeps the report of finish about this case alone.
        PluginHost host(GetParam());
        const vs3::VSFormat* format = registerFormat(host, formatNamed(c.format));
        vs3::VSNodeRef* clip = makeSourceClip(host, format, c.width, c.height);
        const Created created = host.create(clip, c.arguments);
        EXPECT_EQ(created.error, c.message ? c.message : "");
        // Creation gives either a node or a message, never both and never neither.
        EXPECT_EQ(created.node != nullptr, c.message == nullptr);
        if (created.node) {
            // The video info belongs to the node, so it is read before the node is freed.
            const vs3::VSVideoInfo* vi = host.api->getVideoInfo(created.node);
            EXPECT_EQ(vi->width, c.width);
            EXPECT_EQ(vi->height, c.height);
            host.api->freeNode(created.node);
        }
        host.api->freeNode(clip);
        EXPECT_EQ(host.finish(), "");
    }
}

// Runs both parameterized tests once per entry in ENTRIES. The prefix also keeps them apart from
// the plain 8K test, which has the same suite name but runs once.
INSTANTIATE_TEST_SUITE_P(PluginEntry, HardeningExtremes, testing::ValuesIn(ENTRIES), entryTestName);

}  // namespace
}  // namespace hushlet_test
