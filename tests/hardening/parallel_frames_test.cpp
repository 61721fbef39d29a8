// Many frames in flight at once on more worker threads than the machine has cores:
// each format's frames equal the same frames made one at a time, bit for bit, and
// the host's report shows nothing leaked or written out of bounds. Under
// ThreadSanitizer in CI this is where a race in the plugin would show.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "frame_batch.h"
#include "mix_hash.h"
#include "plugin_host.h"
#include "test_clips.h"

namespace hushlet_test {
namespace {

// Must be at least TOGETHER, or too few source frames would arrive to complete the rendezvous.
constexpr int FRAMES = 48;
// Source frames that must be in the making at the same moment before any is
// handed on: proof that the host really runs frames side by side.
constexpr int TOGETHER = 4;

int workerThreads() {
    // hardware_concurrency may return 0, which counts as one core. The smallest result is then 2 *
    // 1 + 2 = 4, just enough for TOGETHER frames to wait at once; 8 cores give 18.
    return 2 * static_cast<int>(std::max(1u, std::thread::hardware_concurrency())) + 2;
}

// Holds back source frames until TOGETHER of them have arrived. Once reached is set it stays set,
// so later frames pass without waiting.
struct Rendezvous {
    std::mutex mutex;
    std::condition_variable met;
    int arrived = 0;
    bool reached = false;

    void arrive() {
        std::unique_lock<std::mutex> lock(mutex);
        // The increment and the test happen under the mutex, so exactly one caller sees the count
        // hit TOGETHER and wakes the others.
        if (++arrived == TOGETHER) {
            reached = true;
            met.notify_all();
        }
        // The predicate covers spurious wakeups and lets the last arrival straight through. The
        // time limit lets a frame go on alone instead of blocking a worker forever.
        met.wait_for(lock, std::chrono::seconds(20), [&] { return reached; });
    }
};

// A ramp with noise on top, different in every frame and plane.
void fillPlane(const vs3::VSFormat* format, std::uint8_t* bytes, int stride, int width, int height, int n, int plane) {
    // The largest sample value: 255 for 8 bits, 1023 for 10, and 1.0 for float.
    const double peak = format->sampleType == vs3::stFloat ? 1.0 : (1 << format->bitsPerSample) - 1;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bytes + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            // With at most three planes, n * 3 + plane differs for each frame and plane, and the
            // factor 4099 keeps rows apart while y stays below it. The product is unsigned, so it
            // wraps without undefined behaviour.
            const std::uint32_t noise = mix((static_cast<std::uint32_t>((n * 3 + plane) * 4099 + y) * 8191u + static_cast<std::uint32_t>(x)));
            // The ramp stays below 0.6 and the noise below 0.4, so unit is below 1 and the scaled
            // value cannot exceed peak when it is cast.
            const double unit = 0.6 * (x + y) / (width + height) + 0.4 * (noise % 1024) / 1024.0;
            if (format->sampleType == vs3::stFloat) {
                const auto value = static_cast<float>(unit);
                std::memcpy(row + x * 4, &value, sizeof value);
            } else if (format->bytesPerSample == 1) {
                row[x] = static_cast<std::uint8_t>(unit * peak);
            } else {
                const auto value = static_cast<std::uint16_t>(unit * peak);
                std::memcpy(row + x * 2, &value, sizeof value);
            }
        }
    }
}

vs3::VSNodeRef* makeClip(const PluginHost& host, const vs3::VSFormat* format, int width, int height,
                         std::shared_ptr<Rendezvous> rendezvous) {
    vs3::VSVideoInfo vi{};
    vi.format = format;
    vi.fpsNum = 25;
    vi.fpsDen = 1;
    vi.width = width;
    vi.height = height;
    vi.numFrames = FRAMES;
    const vs3::VSAPI* api = host.api;
    vs3::VSCore* core = host.core;
    // The lambda captures by value, so it shares ownership of the rendezvous and can outlive this
    // call. The samples depend only on position, plane and frame number, which gives separate
    // hosts identical input.
    return ehost::createSourceNode(core, vi, [=](int n, std::string*) {
        if (rendezvous) {
            rendezvous->arrive();
        }
        vs3::VSFrameRef* frame = api->newVideoFrame(format, width, height, nullptr, core);
        for (int plane = 0; plane < format->numPlanes; ++plane) {
            fillPlane(format, api->getWritePtr(frame, plane), api->getStride(frame, plane),
                      api->getFrameWidth(frame, plane), api->getFrameHeight(frame, plane), n, plane);
        }
        return frame;
    });
}

struct ParallelCase {
    const char* format;
    int width;
    int height;
    Arguments arguments;
    const char* function = SINGLE_PASS;
};

// Makes all frames of one case in a host of its own, either in one batch with a rendezvous or one
// by one. wereTogether is written only in the first mode and may be null in the second.
std::map<int, FrameOutcome> makeFrames(Entry entry, const ParallelCase& c, int threads, bool together,
                                       bool* wereTogether) {
    PluginHost host(entry, SHIPPED_PLUGIN, threads);
    auto rendezvous = together ? std::make_shared<Rendezvous>() : nullptr;
    vs3::VSNodeRef* source = makeClip(host, registerFormat(host, formatNamed(c.format)), c.width, c.height, rendezvous);
    const Created filtered = host.create(source, c.arguments, c.function);
    EXPECT_EQ(filtered.error, "");
    std::map<int, FrameOutcome> frames;
    if (together) {
        std::vector<int> numbers(FRAMES);
        for (int n = 0; n < FRAMES; ++n) {
            numbers[static_cast<std::size_t>(n)] = n;
        }
        // The whole list goes out in one call so that source frames can overlap; reached is read
        // only after all of them are back.
        frames = requestFrames(host.api, filtered.node, numbers);
        *wereTogether = rendezvous->reached;
    } else {
        for (int n = 0; n < FRAMES; ++n) {
            // Each call waits for its single frame, so no two requests overlap. merge moves the
            // entry over, and the frame numbers do not repeat.
            frames.merge(requestFrames(host.api, filtered.node, {n}));
        }
    }
    // The nodes have to be released before finish(), whose report must come back empty.
    host.api->freeNode(filtered.node);
    host.api->freeNode(source);
    EXPECT_EQ(host.finish(), "");
    return frames;
}

using HardeningParallel = testing::TestWithParam<Entry>;

TEST_P(HardeningParallel, ManyFramesInFlightEqualFramesMadeOneAtATime) {
    // Sizes must fit the subsampling: 66x42 in 4:2:0 gives 33x21 chroma, while 4:2:2 halves only
    // the width and so allows the odd height 37.
    const ParallelCase cases[] = {
        {"GRAY8", 64, 40, {.method = 0}},
        {"YUV420P10", 66, 42, {.method = 1}},
        {"YUV422P8", 70, 37, {.planes = {2, 0}}},
        {"RGB48", 45, 33, {.method = 2, .percent = 100.0}},
        {"YUV444PS", 40, 52, {.method = 1, .planes = {1, 2}}},
        {"RGBS", 37, 45, {}},
        // The shifted average, with each frame's own automatic threshold.
        {"YUV420P8", 66, 42, {}, SHIFTED_AVERAGE},
        {"GRAYS", 29, 23, {.method = 1, .shifts = 3}, SHIFTED_AVERAGE},
    };
    const int threads = workerThreads();
    for (const ParallelCase& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + c.format + " on " + std::to_string(threads) + " threads");
        bool wereTogether = false;
        // With one request at a time, a rendezvous would make each of the first three frames wait
        // out its 20 seconds, so this run has none.
        const auto serial = makeFrames(GetParam(), c, 1, false, nullptr);
        const auto parallel = makeFrames(GetParam(), c, threads, true, &wereTogether);
        EXPECT_TRUE(wereTogether) << TOGETHER << " frames were never in the making at once";
        // Checked first because at(n) throws on a missing frame.
        ASSERT_EQ(serial.size(), static_cast<std::size_t>(FRAMES));
        ASSERT_EQ(parallel.size(), static_cast<std::size_t>(FRAMES));
        for (int n = 0; n < FRAMES; ++n) {
            const FrameOutcome& one = serial.at(n);
            const FrameOutcome& many = parallel.at(n);
            // Two failed frames would both have empty planes and compare equal, so success is
            // asserted before the bytes are compared.
            ASSERT_FALSE(one.failed) << one.error;
            ASSERT_FALSE(many.failed) << many.error;
            EXPECT_EQ(many.planes, one.planes) << "frame " << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PluginEntry, HardeningParallel, testing::ValuesIn(ENTRIES), entryTestName);

}  // namespace
}  // namespace hushlet_test
