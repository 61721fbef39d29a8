// The filter end to end through its exported entry point in the embedded host:
// every format, odd sizes, plane selections and methods against the reference
// composition, bit for bit; planes left out untouched; frame properties carried.
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <string>

#include "plugin_host.h"
#include "reference_denoise.h"
#include "test_clips.h"

namespace hushlet_test {
namespace {

// Sends generated clips through the filter inside a host and compares the output with
// expectedPlane, with the clamped input, or with a second run on more threads. DenoiseCase
// describes one clip and call; expectReferenceOutput runs it from host creation to host.finish.
// For the threaded runs, produceFrames issues the requests and collectFrame gathers the results in
// an AsyncFrames shared under its mutex. Frames and nodes are freed before finish, whose report
// must be empty.
struct DenoiseCase {
    const char* format;
    int width;
    int height;
    Arguments arguments;
    SourceOptions source = {};
};

// Labels a failing case, for example "YUV420P8 102x66 method 0 plane 0"; an absent method or plane
// list adds nothing.
std::string describe(const DenoiseCase& c) {
    std::string text = std::string(c.format) + " " + std::to_string(c.width) + "x" + std::to_string(c.height);
    if (c.arguments.method) {
        text += " method " + std::to_string(*c.arguments.method);
    }
    for (const std::int64_t plane : c.arguments.planes) {
        text += " plane " + std::to_string(plane);
    }
    return text;
}

// Produces frames 0 and last of the case and compares every plane with the
// reference; the host's report proves nothing leaked or was written out of bounds.
void expectReferenceOutput(Entry entry, const DenoiseCase& c) {
    SCOPED_TRACE(describe(c));
    PluginHost host(entry);
    ASSERT_NE(host.plugin, nullptr) << host.loadError;
    const vs3::VSAPI* api = host.api;
    const vs3::VSFormat* format = registerFormat(host, formatNamed(c.format));
    vs3::VSNodeRef* source = makeSourceClip(host, format, c.width, c.height, c.source);
    const Created filtered = host.create(source, c.arguments);
    ASSERT_EQ(filtered.error, "");

    const int last = c.source.numFrames - 1;
    // With a one-frame source both numbers are 0 and the same frame is checked twice.
    for (const int n : {0, last}) {
        // Zeroed so that the failure message below prints as an empty string if the host writes
        // nothing.
        char error[256] = {};
        const vs3::VSFrameRef* in = api->getFrame(n, source, error, sizeof error);
        const vs3::VSFrameRef* out = api->getFrame(n, filtered.node, error, sizeof error);
        ASSERT_NE(out, nullptr) << error;
        // Runs over unselected planes as well, so a change to a plane that should be left alone
        // fails here.
        for (int plane = 0; plane < format->numPlanes; ++plane) {
            EXPECT_EQ(planeBytes(api, out, plane), expectedPlane(api, in, plane, c.arguments))
                << "frame " << n << " plane " << plane;
        }
        int propertyError = 0;
        // The property holds the source's frame number, so it shows both that properties are
        // carried and that they come from frame n. A missing property also reads as 0, which would
        // pass for frame 0; the error check that follows tells the two apart.
        EXPECT_EQ(api->propGetInt(api->getFramePropsRO(out), "HushletTestFrame", 0, &propertyError), n);
        EXPECT_EQ(propertyError, 0);
        api->freeFrame(in);
        api->freeFrame(out);
    }
    api->freeNode(filtered.node);
    api->freeNode(source);
    EXPECT_EQ(host.finish(), "");
}

class PluginDenoise : public testing::TestWithParam<Entry> {};

TEST_P(PluginDenoise, EveryFormatWithTheDefaultsMatchesTheReference) {
    // For 4:2:0 the size becomes 102x68 with 51x34 chroma; without subsampling it stays 101x67.
    for (const FormatCase& format : FORMATS) {
        // Odd sizes, rounded up where the subsampling asks for whole chroma samples.
        expectReferenceOutput(GetParam(), {format.name, 101 + format.subSamplingW, 67 + format.subSamplingH, {}, {2}});
    }
}

TEST_P(PluginDenoise, PlaneSelectionsMethodsAndSizesMatchTheReference) {
    // The rows mix methods 0 to 2 with partial plane lists, including {2, 0}, which is out of
    // order and leaves plane 1 out. 5x5 is the smallest size the creation tests accept, and
    // oddFloats varies the float input.
    const DenoiseCase cases[] = {
        {"GRAY8", 5, 5, {}},
        {"GRAY16", 33, 17, {.method = 1, .nsteps = 13}},
        {"GRAYS", 5, 5, {.method = 0}, {.oddFloats = true}},
        {"GRAYS", 37, 29, {.method = 1, .percent = 100.0}, {.oddFloats = true}},
        {"YUV420P8", 102, 66, {.method = 0, .planes = {0}}},
        {"YUV420P8", 10, 10, {.planes = {0}}},
        {"YUV422P8", 102, 67, {.threshold = 6.0, .method = 1, .planes = {1, 2}}},
        {"YUV444P8", 17, 33, {.method = 0, .nsteps = 1}},
        {"YUV420P10", 102, 66, {.method = 1, .planes = {2}}},
        {"YUV422P10", 102, 67, {.method = 0, .percent = 100.0, .planes = {2, 0}}},
        {"YUV444P12", 64, 48, {.threshold = 0.5, .method = 1}},
        {"YUV420P16", 102, 66, {.method = 0, .planes = {1}}},
        {"RGB24", 101, 67, {.method = 1, .planes = {0, 2}}},
        {"RGB48", 101, 67, {.threshold = 12.0, .method = 2, .planes = {1}}},
        {"YUV444PS", 101, 67, {.method = 1, .planes = {1, 2}}, {.oddFloats = true}},
        {"RGBS", 101, 67, {.method = 0, .planes = {2}}},
    };
    for (const DenoiseCase& c : cases) {
        expectReferenceOutput(GetParam(), c);
    }
}

// Independent of the transform's code: with percent 0 nothing is shrunk, so each
// selected plane comes back as it was, up to float rounding, within its bounds.
TEST_P(PluginDenoise, PercentZeroReturnsEachPlaneClampedToItsRange) {
    for (const FormatCase& formatCase : FORMATS) {
        SCOPED_TRACE(formatCase.name);
        PluginHost host(GetParam());
        const vs3::VSAPI* api = host.api;
        const vs3::VSFormat* format = registerFormat(host, formatCase);
        vs3::VSNodeRef* source =
            makeSourceClip(host, format, 101 + formatCase.subSamplingW, 67 + formatCase.subSamplingH);
        const Created filtered = host.create(source, {.method = 1, .percent = 0.0});
        ASSERT_EQ(filtered.error, "");
        const vs3::VSFrameRef* in = api->getFrame(0, source, nullptr, 0);
        const vs3::VSFrameRef* out = api->getFrame(0, filtered.node, nullptr, 0);
        ASSERT_NE(out, nullptr);
        for (int plane = 0; plane < format->numPlanes; ++plane) {
            const std::vector<float> before = planeSamples(api, in, plane);
            const std::vector<float> after = planeSamples(api, out, plane);
            // Luma, gray and all RGB planes start at 0; only the chroma planes of float YUV are
            // centred on zero, from -0.5 to 0.5.
            const bool fullRange = plane == 0 || format->colorFamily == vs3::cmRGB;
            const float low = format->sampleType == vs3::stFloat ? (fullRange ? 0.0f : -0.5f) : 0.0f;
            // The integer maximum follows from the depth: 10 bits give 1023, 16 bits give 65535.
            const auto high = format->sampleType == vs3::stFloat
                                  ? (fullRange ? 1.0f : 0.5f)
                                  : static_cast<float>((1 << format->bitsPerSample) - 1);
            // Integer output is rounded to whole samples, which absorbs the float error, so it
            // must match exactly.
            const float tolerance = format->sampleType == vs3::stFloat ? 1e-5f : 0.0f;
            // Must hold before the loop, which indexes both vectors by the size of one.
            ASSERT_EQ(before.size(), after.size());
            for (std::size_t i = 0; i < before.size(); ++i) {
                // Stops at the first wrong sample instead of printing a failure for each one in
                // the plane.
                ASSERT_NEAR(after[i], std::clamp(before[i], low, high), tolerance) << "plane " << plane << " " << i;
            }
        }
        api->freeFrame(in);
        api->freeFrame(out);
        api->freeNode(filtered.node);
        api->freeNode(source);
        EXPECT_EQ(host.finish(), "");
    }
}

TEST_P(PluginDenoise, OutputFrameNComesFromSourceFrameNAlone) {
    PluginHost host(GetParam());
    const vs3::VSAPI* api = host.api;
    // Shared with the source, which records the number of each frame it is asked to make.
    auto produced = std::make_shared<ProducedFrames>();
    vs3::VSNodeRef* source =
        makeSourceClip(host, registerFormat(host, formatNamed("YUV420P8")), 24, 16, {.numFrames = 6}, produced);
    const Created filtered = host.create(source, {});
    ASSERT_EQ(filtered.error, "");
    const vs3::VSFrameRef* out = api->getFrame(3, filtered.node, nullptr, 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(api->propGetInt(api->getFramePropsRO(out), "HushletTestFrame", 0, nullptr), 3);
    // The list must be exactly one 3: a request for a neighbouring frame or a second request for
    // the same one would lengthen it.
    EXPECT_EQ(produced->numbers, std::vector<int>{3});
    api->freeFrame(out);
    api->freeNode(filtered.node);
    api->freeNode(source);
    EXPECT_EQ(host.finish(), "");
}

// Frames in flight together on several threads.
struct AsyncFrames {
    // Guards planes, errors and pending, which callbacks and the waiting thread both touch.
    std::mutex mutex;
    std::condition_variable done;
    // Keyed by frame number, so the order in which frames complete does not affect the comparison.
    std::map<int, std::vector<std::vector<std::uint8_t>>> planes;
    std::vector<std::string> errors;
    const vs3::VSAPI* api = nullptr;
    // Frames requested whose callback has not yet recorded its result.
    int pending = 0;
};

// The callback receives its own reference to the frame and has to free it; on failure the frame is
// null and the message is kept instead.
void VS_CC collectFrame(void* userData, const vs3::VSFrameRef* frame, int n, vs3::VSNodeRef* /*node*/,
                        const char* errorMessage) {
    auto* frames = static_cast<AsyncFrames*>(userData);
    // Filled before the lock is taken, so several callbacks can copy pixels at once and hold the
    // mutex only for the move.
    std::vector<std::vector<std::uint8_t>> planes;
    if (frame) {
        for (int plane = 0; plane < frames->api->getFrameFormat(frame)->numPlanes; ++plane) {
            planes.push_back(planeBytes(frames->api, frame, plane));
        }
        // Must come before pending drops: the waiting thread may then go on to host.finish, where
        // a frame still held would be reported.
        frames->api->freeFrame(frame);
    }
    const std::lock_guard<std::mutex> lock(frames->mutex);
    if (!frame) {
        frames->errors.emplace_back(errorMessage ? errorMessage : "no frame");
    }
    frames->planes[n] = std::move(planes);
    --frames->pending;
    // Notifies while still holding the lock, so the waiter cannot wake, return and destroy this
    // condition variable during the call.
    frames->done.notify_all();
}

std::map<int, std::vector<std::vector<std::uint8_t>>> produceFrames(Entry entry, int threads, bool together,
                                                                    int numFrames) {
    PluginHost host(entry, SHIPPED_PLUGIN, threads);
    const vs3::VSAPI* api = host.api;
    vs3::VSNodeRef* source = makeSourceClip(host, registerFormat(host, formatNamed("YUV420P10")), 102, 66,
                                            {.numFrames = numFrames});
    const Created filtered = host.create(source, {.method = 1});
    AsyncFrames frames;
    // Set before the first request because callbacks read it without the lock.
    frames.api = api;
    for (int n = 0; n < numFrames; ++n) {
        {
            // Counts the frame before requesting it; a fast callback could otherwise take pending
            // below zero. The lock is needed because callbacks of earlier frames may be running.
            const std::lock_guard<std::mutex> lock(frames.mutex);
            ++frames.pending;
        }
        api->getFrameAsync(n, filtered.node, collectFrame, &frames);
        // In serial mode each frame is finished before the next is requested, so no two are ever
        // in flight.
        if (!together) {
            std::unique_lock<std::mutex> lock(frames.mutex);
            frames.done.wait(lock, [&] { return frames.pending == 0; });
        }
    }
    {
        // The callbacks point into the local frames object, so it has to outlive the last of them.
        // If all are already done, the predicate lets this through at once.
        std::unique_lock<std::mutex> lock(frames.mutex);
        frames.done.wait(lock, [&] { return frames.pending == 0; });
    }
    EXPECT_TRUE(frames.errors.empty());
    api->freeNode(filtered.node);
    api->freeNode(source);
    EXPECT_EQ(host.finish(), "");
    // A member of a local is not moved implicitly on return; without std::move the whole map would
    // be copied.
    return std::move(frames.planes);
}

// The frames made one at a time through the version 3 entry are the baseline for
// both entries: the same bits whichever entry point and however many threads.
TEST_P(PluginDenoise, FramesMadeInParallelEqualFramesMadeOneAtATime) {
    constexpr int FRAMES = 16;
    const auto serial = produceFrames(Entry::Version3, 1, false, FRAMES);
    const auto parallel = produceFrames(GetParam(), 4, true, FRAMES);
    // Keeps two empty or short results from passing as equal.
    ASSERT_EQ(serial.size(), static_cast<std::size_t>(FRAMES));
    EXPECT_EQ(parallel, serial);
}

INSTANTIATE_TEST_SUITE_P(PluginEntry, PluginDenoise, testing::ValuesIn(ENTRIES), entryTestName);

}  // namespace
}  // namespace hushlet_test
