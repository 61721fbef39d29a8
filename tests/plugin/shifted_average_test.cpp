// hl.HushletTI end to end through each entry point in the embedded host: one
// shift is the single pass bit for bit; the shifted average equals a literal
// composition of mirrored, denoised and averaged planes; a constant plane stays
// constant whatever the shift; the automatic threshold is recorded per plane and
// reproduces when given back; bad arguments are refused with their messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "plugin_host.h"
#include "reference_denoise.h"
#include "test_clips.h"

namespace hushlet_test {
namespace {

// One row of the comparison table. A row that leaves source out gets the default options: one
// frame, ordinary samples and no fixed level.
struct ShiftCase {
    const char* format;
    int width;
    int height;
    Arguments arguments;
    SourceOptions source = {};
};

// Labels a failing case. Shifts or method left out of the arguments are printed as 2; this affects
// the text alone, as the filter still receives them as absent.
std::string describe(const ShiftCase& c) {
    return std::string(c.format) + " " + std::to_string(c.width) + "x" + std::to_string(c.height) + " shifts " +
           std::to_string(c.arguments.shifts.value_or(2)) + " method " + std::to_string(c.arguments.method.value_or(2));
}

// The planes of frame n of a filter made by function with arguments.
std::vector<std::vector<std::uint8_t>> filteredPlanes(const PluginHost& host, vs3::VSNodeRef* source,
                                                      const Arguments& arguments, const char* function, int n = 0) {
    // The caller keeps ownership of source; the filter node made here is freed before the return.
    const Created filtered = host.create(source, arguments, function);
    EXPECT_EQ(filtered.error, "");
    std::vector<std::vector<std::uint8_t>> planes;
    // The check above records a failure without stopping, so this return keeps a refused filter
    // from being asked for a frame. The caller then compares against an empty list.
    if (!filtered.node) {
        return planes;
    }
    char error[256] = {};
    const vs3::VSFrameRef* out = host.api->getFrame(n, filtered.node, error, sizeof error);
    EXPECT_NE(out, nullptr) << error;
    if (out) {
        for (int plane = 0; plane < host.api->getFrameFormat(out)->numPlanes; ++plane) {
            // planeBytes copies the samples out, so the result stays valid after the frame and the
            // node are released.
            planes.push_back(planeBytes(host.api, out, plane));
        }
        host.api->freeFrame(out);
    }
    host.api->freeNode(filtered.node);
    return planes;
}

// The parameter is the entry point through which the host loads the plugin, so each test body
// below runs once for every entry in ENTRIES.
class PluginShiftedAverage : public testing::TestWithParam<Entry> {};

TEST_P(PluginShiftedAverage, OneShiftWithAGivenThresholdIsTheSinglePassBitForBit) {
    // Bytes are compared here, not floats, so a NaN in a plane that is passed through matches
    // itself; as floats the two would count as different.
    for (const FormatCase& format : FORMATS) {
        for (const std::int64_t method : {0, 1, 2}) {
            SCOPED_TRACE(std::string(format.name) + " method " + std::to_string(method));
            PluginHost host(GetParam());
            // Subsampled dimensions must divide evenly: 4:2:0 gets 102x68 with chroma of 51x34,
            // while formats without subsampling keep the odd 101x67.
            vs3::VSNodeRef* source =
                makeSourceClip(host, registerFormat(host, format), 101 + format.subSamplingW,
                               67 + format.subSamplingH, {.oddFloats = true});
            // Plane 1 passed through where there is one.
            const Arguments single{
                .threshold = 7.0, .method = method, .planes = format.colorFamily == vs3::cmGray ? std::vector<std::int64_t>{0} : std::vector<std::int64_t>{0, 2}};
            // A copy, so the two argument sets differ in shifts alone and any difference in the
            // output comes from the shifted path.
            Arguments shifted = single;
            shifted.shifts = 1;
            EXPECT_EQ(filteredPlanes(host, source, shifted, SHIFTED_AVERAGE),
                      filteredPlanes(host, source, single, SINGLE_PASS));
            // Frames and nodes are released before finish, which is expected to return an empty
            // string; the same order closes the other tests.
            host.api->freeNode(source);
            EXPECT_EQ(host.finish(), "");
        }
    }
}

TEST_P(PluginShiftedAverage, ShiftedAverageMatchesTheLiteralComposition) {
    // The rows mix sample types, methods and shift counts with small or odd planes. The smallest
    // is 5x5 with eight shifts, and 66x42 in 4:2:0 has chroma of 33x21. Some rows leave shifts
    // out, so the default count is compared too.
    const ShiftCase cases[] = {
        {"GRAY8", 37, 23, {.threshold = 20.0, .method = 2}},
        {"GRAY8", 5, 5, {.threshold = 20.0, .method = 0, .shifts = 8}},
        {"GRAY8", 6, 9, {.threshold = 9.0, .method = 1, .nsteps = 13, .shifts = 7}},
        {"GRAY16", 33, 17, {.threshold = 12.0, .method = 1, .shifts = 3}},
        {"GRAYS", 29, 31, {.threshold = 15.0, .method = 0, .shifts = 4}, {.oddFloats = true}},
        {"YUV420P8", 66, 42, {.threshold = 10.0, .planes = {0, 2}}},
        {"YUV420P10", 22, 14, {.threshold = 10.0, .method = 1, .percent = 100.0, .shifts = 5}},
        {"YUV444PS", 19, 21, {.threshold = 10.0, .planes = {1}, .shifts = 3}, {.oddFloats = true}},
        {"RGB24", 40, 24, {.threshold = 30.0, .method = 0, .percent = 100.0}},
    };
    for (const ShiftCase& c : cases) {
        SCOPED_TRACE(describe(c));
        PluginHost host(GetParam());
        const vs3::VSFormat* format = registerFormat(host, formatNamed(c.format));
        vs3::VSNodeRef* source = makeSourceClip(host, format, c.width, c.height, c.source);
        const std::vector<std::vector<std::uint8_t>> planes =
            filteredPlanes(host, source, c.arguments, SHIFTED_AVERAGE);
        // The reference works from the unfiltered frame, fetched straight from the source node, so
        // it shares no result with the filter under test.
        const vs3::VSFrameRef* in = host.api->getFrame(0, source, nullptr, 0);
        // Stops the test on a wrong count, because the loop below indexes planes by the format's
        // number of planes.
        ASSERT_EQ(planes.size(), static_cast<std::size_t>(format->numPlanes));
        for (int plane = 0; plane < format->numPlanes; ++plane) {
            // The loop covers planes the arguments do not select as well, so passing a plane
            // through is checked along with filtering.
            EXPECT_EQ(planes[static_cast<std::size_t>(plane)], expectedShiftedPlane(host.api, in, plane, c.arguments))
                << "plane " << plane;
        }
        host.api->freeFrame(in);
        host.api->freeNode(source);
        EXPECT_EQ(host.finish(), "");
    }
}

// The mirrored columns and rows repeat the plane's own samples, so no offset
// brings anything in from outside it.
TEST_P(PluginShiftedAverage, AConstantPlaneStaysConstantAtEveryShift) {
    for (const char* name : {"GRAY8", "YUV420P16", "GRAYS"}) {
        // 5 is the smallest width the filter accepts, since a plane's width must be greater than
        // 4.
        for (const int side : {5, 6, 13}) {
            for (std::int64_t shifts = 1; shifts <= 8; ++shifts) {
                SCOPED_TRACE(std::string(name) + " side " + std::to_string(side) + " shifts " + std::to_string(shifts));
                PluginHost host(GetParam());
                const FormatCase& formatCase = formatNamed(name);
                // Scaled up so that the subsampled planes, not the first one, have the wanted
                // side: side 5 in YUV420P16 gives a 10x14 clip with 5x7 chroma.
                const int width = side << formatCase.subSamplingW;
                const int height = (side + 2) << formatCase.subSamplingH;
                vs3::VSNodeRef* source = makeSourceClip(host, registerFormat(host, formatCase), width, height,
                                                        {.level = 0.25f});
                // No threshold is given, so the automatic choice also has to cope with a plane
                // that has no noise at all.
                const Created filtered = host.create(source, {.shifts = shifts}, SHIFTED_AVERAGE);
                ASSERT_EQ(filtered.error, "");
                const vs3::VSFrameRef* in = host.api->getFrame(0, source, nullptr, 0);
                const vs3::VSFrameRef* out = host.api->getFrame(0, filtered.node, nullptr, 0);
                ASSERT_NE(out, nullptr);
                for (int plane = 0; plane < host.api->getFrameFormat(out)->numPlanes; ++plane) {
                    const std::vector<float> before = planeSamples(host.api, in, plane);
                    const std::vector<float> after = planeSamples(host.api, out, plane);
                    for (std::size_t i = 0; i < after.size(); ++i) {
                        // The tolerance is relative. For GRAY8 the level is stored as 64 and the
                        // margin is 0.00064, which for integer samples means equality; for GRAYS
                        // at 0.25 it is 0.0000025, room for float rounding alone.
                        ASSERT_NEAR(after[i], before[i], before[i] * 1e-5f) << "plane " << plane << " sample " << i;
                    }
                }
                host.api->freeFrame(in);
                host.api->freeFrame(out);
                host.api->freeNode(filtered.node);
                host.api->freeNode(source);
                EXPECT_EQ(host.finish(), "");
            }
        }
    }
}

// Reads a float array property in index order. A missing key gives a count of -1, so the loop does
// not run and the result is empty; callers check the size before they index.
std::vector<double> floatArray(const vs3::VSAPI* api, const vs3::VSFrameRef* frame, const char* key) {
    const vs3::VSMap* properties = api->getFramePropsRO(frame);
    const int count = api->propNumElements(properties, key);
    std::vector<double> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(api->propGetFloat(properties, key, i, nullptr));
    }
    return values;
}

// Each selected plane's threshold, in plane order; given back for that plane
// alone it gives the same plane.
TEST_P(PluginShiftedAverage, TheAutomaticThresholdIsRecordedPerSelectedPlaneAndReproducesWhenGiven) {
    for (const char* name : {"YUV420P8", "YUV420P10", "RGBS"}) {
        SCOPED_TRACE(name);
        PluginHost host(GetParam());
        const vs3::VSAPI* api = host.api;
        // 96x64 in 4:2:0 has chroma planes of 48x32, the smaller size that the three steps below
        // must still fit.
        vs3::VSNodeRef* source = makeSourceClip(host, registerFormat(host, formatNamed(name)), 96, 64);
        // Levels that neither plane's size lowers, so that each plane alone has them too.
        const Arguments automatic{.method = 1, .nsteps = 3, .planes = {2, 0}, .shifts = 1};
        const Created filtered = host.create(source, automatic, SHIFTED_AVERAGE);
        ASSERT_EQ(filtered.error, "");
        const vs3::VSFrameRef* out = api->getFrame(0, filtered.node, nullptr, 0);
        ASSERT_NE(out, nullptr);
        const std::vector<double> thresholds = floatArray(api, out, "HushletThreshold");
        const std::vector<double> noise = floatArray(api, out, "HushletNoise");
        // Two planes are selected, so each array holds two entries. These checks stop the test, as
        // the loop reads both arrays by the same index.
        ASSERT_EQ(thresholds.size(), 2u);
        ASSERT_EQ(noise.size(), 2u);
        for (std::size_t k = 0; k < thresholds.size(); ++k) {
            EXPECT_GE(thresholds[k], 0.01);
            // The recorded value is already in hundredths, so rounding it again must change
            // nothing: 3.47 times 100 rounds to 347, and 347 / 100 is the same double as 3.47.
            // This is why exact equality can be asked for.
            EXPECT_EQ(thresholds[k], std::round(thresholds[k] * 100) / 100);
            EXPECT_GT(noise[k], 0.0);
            // The planes were requested as 2, 0 but the arrays follow plane order, so entry 0
            // belongs to plane 0 and entry 1 to plane 2.
            const std::int64_t plane = k == 0 ? 0 : 2;
            // The single pass is given just this plane and its recorded threshold. With one shift
            // it must give the same bytes, which holds only if the recorded number is the one the
            // filter applied and not a value from before rounding.
            EXPECT_EQ(planeBytes(api, out, static_cast<int>(plane)),
                      filteredPlanes(host, source, {.threshold = thresholds[k], .method = 1, .nsteps = 3, .planes = {plane}},
                                     SINGLE_PASS)[static_cast<std::size_t>(plane)])
                << "plane " << plane;
        }
        // The property set by the source must still be on the output next to the ones the filter
        // adds.
        EXPECT_EQ(api->propGetInt(api->getFramePropsRO(out), "HushletTestFrame", 0, nullptr), 0);
        api->freeFrame(out);
        api->freeNode(filtered.node);

        // A threshold the script gives is not reported.
        const Created given = host.create(source, {.threshold = 3.0}, SHIFTED_AVERAGE);
        const vs3::VSFrameRef* plain = api->getFrame(0, given.node, nullptr, 0);
        ASSERT_NE(plain, nullptr);
        // -1 means that the key is absent, which is different from a key holding an empty array.
        EXPECT_EQ(api->propNumElements(api->getFramePropsRO(plain), "HushletThreshold"), -1);
        api->freeFrame(plain);
        api->freeNode(given.node);
        api->freeNode(source);
        EXPECT_EQ(host.finish(), "");
    }
}

// At 1080p 4:2:0 a chroma plane is read whole for its noise while the larger
// luma plane is read every few rows: the smaller plane reads more blocks.
TEST_P(PluginShiftedAverage, TheAutomaticThresholdServesPlanesOfEverySizeInAFrame) {
    PluginHost host(GetParam());
    // The chroma planes are 960x540, and no planes argument is given, so all three must be
    // measured within one frame.
    vs3::VSNodeRef* source = makeSourceClip(host, registerFormat(host, formatNamed("YUV420P8")), 1920, 1080);
    const Created filtered = host.create(source, {.shifts = 1}, SHIFTED_AVERAGE);
    ASSERT_EQ(filtered.error, "");
    const vs3::VSFrameRef* out = host.api->getFrame(0, filtered.node, nullptr, 0);
    ASSERT_NE(out, nullptr);
    // One threshold for each plane; the size alone is checked, since the values depend on the
    // samples.
    EXPECT_EQ(floatArray(host.api, out, "HushletThreshold").size(), 3u);
    host.api->freeFrame(out);
    host.api->freeNode(filtered.node);
    host.api->freeNode(source);
    EXPECT_EQ(host.finish(), "");
}

// The factor scales the threshold chosen before it is rounded.
TEST_P(PluginShiftedAverage, TheFactorScalesTheAutomaticThreshold) {
    PluginHost host(GetParam());
    const vs3::VSAPI* api = host.api;
    vs3::VSNodeRef* source = makeSourceClip(host, registerFormat(host, formatNamed("GRAY16")), 64, 64);
    std::vector<double> thresholds;
    for (const double factor : {1.0, 3.0}) {
        const Created filtered = host.create(source, {.factor = factor}, SHIFTED_AVERAGE);
        ASSERT_EQ(filtered.error, "");
        const vs3::VSFrameRef* out = api->getFrame(0, filtered.node, nullptr, 0);
        ASSERT_NE(out, nullptr);
        // The at call throws if the property is missing, where plain indexing would read past the
        // end of an empty vector.
        thresholds.push_back(floatArray(api, out, "HushletThreshold").at(0));
        api->freeFrame(out);
        api->freeNode(filtered.node);
    }
    // Each recorded threshold may be off by 0.005 from rounding to hundredths. Tripling the first
    // makes that 0.015, and the second adds its own 0.005, which gives the margin of 0.02.
    EXPECT_NEAR(thresholds[1], 3 * thresholds[0], 0.02);
    api->freeNode(source);
    EXPECT_EQ(host.finish(), "");
}

// The rows with two faults fix the order of the checks. Method 3 with shifts 9 must report the
// method, and a width of 4 with shifts 9 must report the shifts, so argument ranges are checked
// before the plane's size.
TEST_P(PluginShiftedAverage, BadArgumentsAreRefusedInTheSinglePassOrderThenTheShiftedOnes) {
    struct Refusal {
        const char* format;
        int width;
        Arguments arguments;
        const char* message;
    };
    // The width row uses a clip 8 wide, whose own width is fine; its 4:2:0 chroma is 4 wide and
    // causes the refusal. Plane 1 is out of range for GRAY8 because that format has one plane.
    const Refusal refusals[] = {
        {"GRAY8", 16, {.threshold = 0.0}, "HushletTI: threshold must be greater than 0.0"},
        {"GRAY8", 16, {.method = 3, .shifts = 9}, "HushletTI: method must be set to 0, 1 or 2"},
        {"GRAY8", 16, {.nsteps = 0}, "HushletTI: nsteps must be greater than or equal to 1"},
        {"GRAY8", 16, {.percent = 100.5}, "HushletTI: percent must be between 0.0 and 100.0 (inclusive)"},
        {"GRAY8", 16, {.shifts = 0}, "HushletTI: shifts must be between 1 and 8 (inclusive)"},
        {"GRAY8", 16, {.shifts = 9}, "HushletTI: shifts must be between 1 and 8 (inclusive)"},
        {"GRAY8", 16, {.factor = 0.0}, "HushletTI: factor must be greater than 0.0 and finite"},
        {"GRAY8", 16, {.factor = std::numeric_limits<double>::infinity()}, "HushletTI: factor must be greater than 0.0 and finite"},
        {"GRAY8",
         16,
         {.threshold = 4.0, .factor = 2.0},
         "HushletTI: factor scales the automatic threshold: leave threshold out to use it"},
        {"GRAY8", 16, {.planes = {1}}, "HushletTI: plane index out of range"},
        {"YUV420P8", 16, {.planes = {1, 1}}, "HushletTI: plane specified twice"},
        {"YUV420P8", 8, {}, "HushletTI: the plane's width must be greater than 4"},
        {"GRAY8", 4, {.shifts = 9}, "HushletTI: shifts must be between 1 and 8 (inclusive)"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.message);
        PluginHost host(GetParam());
        vs3::VSNodeRef* source = makeSourceClip(host, registerFormat(host, formatNamed(r.format)), r.width, 16);
        const Created created = host.create(source, r.arguments, SHIFTED_AVERAGE);
        // The whole text is compared, including the function's name in front, so rewording a
        // message means changing this table too.
        EXPECT_EQ(created.error, r.message);
        // A refused call must hand back no node, so there is nothing but the source to free here.
        EXPECT_EQ(created.node, nullptr);
        host.api->freeNode(source);
        EXPECT_EQ(host.finish(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(PluginEntry, PluginShiftedAverage, testing::ValuesIn(ENTRIES), entryTestName);

}  // namespace
}  // namespace hushlet_test
