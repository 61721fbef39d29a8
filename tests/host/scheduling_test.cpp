// Frame requests: the arInitial then arAllFramesReady sequence, filters that
// really run frames at once, the serialising filter modes, errors on every path,
// and a core that waits for work in flight.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "host_test_support.h"

namespace hosttest {
namespace {

using namespace vs3;

// Starts each test on a core with four workers and the test plugin loaded. The helpers build
// filters whose frame calls wait for one another or fail on demand, which makes the host's
// scheduling visible in frames and error texts.
class SchedulingTest : public HostTest {
protected:
    // The plugin and the format come from the current core, so startWith fetches both again
    // whenever it starts another.
    VSPlugin* tp = nullptr;
    const VSFormat* gray8 = nullptr;

    void SetUp() override {
        HostTest::SetUp();
        startWith(4);
    }
    // Tests that need another number of workers, or a fresh core, call this before making their
    // nodes.
    void startWith(int threads) {
        ehost::CoreOptions options;
        options.threads = threads;
        startCore(options);
        tp = load(TP_PLUGIN, "tp");
        gray8 = format(cmGray, stInteger, 8);
    }
    // A missing property gives an empty list, so the comparison in the test fails instead of
    // reading through null. The values are copied out, since the property's array lasts no longer
    // than the frame.
    std::vector<int64_t> ints(const VSFrameRef* f, const char* key) {
        const VSMap* props = api->getFramePropsRO(f);
        int err;
        const int64_t* values = api->propGetIntArray(props, key, &err);
        return err ? std::vector<int64_t>{} : std::vector<int64_t>(values, values + api->propNumElements(props, key));
    }
    // Each frame call waits in the stage named by at, "initial" or "ready", until count calls are
    // inside together, and fails its frame if that has not happened within timeoutMs. The caller's
    // reference to clip is used up, as in fail.
    VSNodeRef* meet(VSNodeRef* clip, int count, int timeoutMs, const char* at, const char* mode) {
        VSMap* args = clipArgs(clip);
        api->propSetInt(args, "count", count, paReplace);
        api->propSetInt(args, "timeout_ms", timeoutMs, paReplace);
        api->propSetData(args, "at", at, -1, paReplace);
        api->propSetData(args, "mode", mode, -1, paReplace);
        return filter(tp, "Meet", args);
    }
    // Makes the one given frame fail with "boom", either when it is first called or once its
    // source frames are ready; other frames are delivered.
    VSNodeRef* fail(VSNodeRef* clip, int frame, const char* at) {
        VSMap* args = clipArgs(clip);
        api->propSetInt(args, "frame", frame, paReplace);
        api->propSetData(args, "message", "boom", -1, paReplace);
        api->propSetData(args, "at", at, -1, paReplace);
        return filter(tp, "Fail", args);
    }
};

// Collects getFrameAsync results until all have arrived.
struct AsyncResults {
    // Guards errors and pending, which the workers change while the test thread waits.
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> errors;  // "" for a frame
    int pending = 0;

    // Called once per request, with either a frame or a null frame and an error text. Results are
    // stored in order of arrival, not by frame number.
    static void VS_CC done(void* userData, const VSFrameRef* f, int, VSNodeRef*, const char* errorMsg) {
        auto* self = static_cast<AsyncResults*>(userData);
        // Released before the result is counted, so that once wait returns the test holds no
        // frame. Below, f serves only as a flag and is not read through.
        ehost::apiV3()->freeFrame(f);
        std::lock_guard lock(self->mutex);
        self->errors.push_back(f ? "" : errorMsg);
        // Notifying under the lock keeps the waiting test from returning, and destroying this
        // object, while notify_all is still running.
        if (--self->pending == 0) self->arrived.notify_all();
    }
    void request(const VSAPI* api, VSNodeRef* node, int first, int count) {
        {
            std::lock_guard lock(mutex);
            // The whole count is added before the first request. Counted one by one, an early
            // frame could bring pending back to 0 and let wait return too soon. The lock is
            // dropped before requesting because done takes it.
            pending += count;
        }
        for (int n = first; n < first + count; ++n) api->getFrameAsync(n, node, done, this);
    }
    void wait() {
        std::unique_lock lock(mutex);
        // The condition also covers results that all arrived before the wait began.
        arrived.wait(lock, [this] { return pending == 0; });
    }
};

TEST_F(SchedulingTest, FrameCallsFollowTheRequestSequence) {
    VSMap* args = clipArgs(source(gray8, 8, 4, 5));
    api->propSetInt(args, "radius", 1, paReplace);
    VSNodeRef* seq = filter(tp, "Sequence", args);
    struct Case {
        int n;
        std::vector<int64_t> sources;
    };
    // With radius 1 a frame asks for itself and one neighbour on each side, cut off at the ends of
    // the clip: frame 2 needs 1, 2 and 3, while frame 0 has nothing before it and frame 4, the
    // last of 5, nothing after it.
    for (const Case& c : {Case{0, {0, 1}}, Case{2, {1, 2, 3}}, Case{4, {3, 4}}}) {
        const VSFrameRef* f = frame(seq, c.n);
        EXPECT_EQ(ints(f, "tp_sources"), c.sources) << c.n;
        // One call to make the requests and one when all have arrived; a further call for each
        // single source frame would show up here.
        EXPECT_EQ(ints(f, "tp_reasons"), (std::vector<int64_t>{arInitial, arAllFramesReady})) << c.n;
        EXPECT_EQ(ints(f, "n"), std::vector<int64_t>{c.n});
        api->freeFrame(f);
    }
    api->freeNode(seq);
}

TEST_F(SchedulingTest, ParallelFilterRunsFrameCallsAtOnce) {
    // Each frame call waits until four are inside; only truly concurrent calls get there.
    VSNodeRef* node = meet(source(gray8, 8, 4, 8), 4, 5000, "ready", "parallel");
    AsyncResults results;
    // Four requests for four workers, all of which are needed for the calls to meet.
    results.request(api, node, 0, 4);
    results.wait();
    EXPECT_EQ(results.errors, std::vector<std::string>(4, ""));
    api->freeNode(node);
}

TEST_F(SchedulingTest, FilterModesSerialiseAsRealHostsDo) {
    struct Case {
        const char* mode;
        const char* at;
        // Whether two frame calls may be in the stage named by at together under this mode.
        bool concurrent;
    };
    // The parallel_requests mode lets calls overlap while they request frames but not once those
    // are ready; unordered allows no overlap in either stage.
    for (Case c :
         {Case{"parallel_requests", "initial", true}, Case{"parallel_requests", "ready", false},
          Case{"unordered", "initial", false}, Case{"unordered", "ready", false}, Case{"serial", "ready", false}}) {
        // A meeting that should happen gets a generous limit, so a slow machine does not fail it;
        // one that should not happen must run into its limit, so that is kept short.
        VSNodeRef* node = meet(source(gray8, 8, 4, 2), 2, c.concurrent ? 5000 : 100, c.at, c.mode);
        AsyncResults results;
        results.request(api, node, 0, 2);
        results.wait();
        // When calls are serialised both fail alike: the first waits alone until its time is up,
        // and the second enters only after it has left.
        std::vector<std::string> expected(2, c.concurrent ? "" : "Meet: only 1 of 2 frame calls were inside at once");
        EXPECT_EQ(results.errors, expected) << c.mode << " " << c.at;
        api->freeNode(node);
    }
}

TEST_F(SchedulingTest, OneWorkerNeverDeadlocks) {
    startWith(1);
    VSNodeRef* node = source(gray8, 8, 4, 12);
    // Three layers, each reaching two frames to either side, so one output frame can depend on
    // source frames up to six away. If the only worker blocked while waiting for them, nobody
    // would be left to make them and the test would hang.
    for (int i = 0; i < 3; ++i) {
        VSMap* args = clipArgs(node);
        api->propSetInt(args, "radius", 2, paReplace);
        // clipArgs releases the reference it is given, so node can be replaced by the new filter
        // without freeing the old one.
        node = filter(tp, "Sequence", args);
        node = filter(tp, "Invert", clipArgs(node));
    }
    AsyncResults results;
    results.request(api, node, 0, 12);
    results.wait();
    EXPECT_EQ(results.errors, std::vector<std::string>(12, ""));
    api->freeNode(node);
}

TEST_F(SchedulingTest, AFrameRunsWhereItsDependencyWasMade) {
    // Each call that follows from another runs next on that call's worker, so a
    // chain's frames are read where they were written, however many workers wait.
    struct Chain {
        // Guards the two thread ids and the flag, written on workers and read by the test.
        std::mutex mutex;
        std::condition_variable arrived;
        std::thread::id madeOn;
        std::thread::id deliveredOn;
        bool delivered = false;

        static void VS_CC done(void* userData, const VSFrameRef* f, int, VSNodeRef*, const char*) {
            auto* self = static_cast<Chain*>(userData);
            ehost::apiV3()->freeFrame(f);
            const std::lock_guard lock(self->mutex);
            self->deliveredOn = std::this_thread::get_id();
            self->delivered = true;
            self->arrived.notify_all();
        }
    };
    for (int round = 0; round < 3; ++round) {
        // A fresh core each round: no worker is still finishing an earlier frame.
        startWith(4);
        Chain chain;
        // A clip of a single frame, so the only work in the core is one chain: the source, two
        // Invert filters and the delivery.
        vs3::VSVideoInfo vi{gray8, 25, 1, 8, 4, 1, 0};
        // The producer holds chain by reference, so chain has to outlive the frame's making; the
        // wait below sees to that.
        VSNodeRef* node = ehost::createSourceNode(core, vi, [&](int n, std::string*) {
            const std::lock_guard lock(chain.mutex);
            chain.madeOn = std::this_thread::get_id();
            return patternFrame(gray8, 8, 4, n);
        });
        node = filter(tp, "Invert", clipArgs(filter(tp, "Invert", clipArgs(node))));
        api->getFrameAsync(0, node, Chain::done, &chain);
        {
            std::unique_lock lock(chain.mutex);
            chain.arrived.wait(lock, [&] { return chain.delivered; });
            // Compared with the lock still held, after delivery, when both ids have been written.
            EXPECT_EQ(chain.deliveredOn, chain.madeOn) << round;
        }
        api->freeNode(node);
    }
}

TEST_F(SchedulingTest, FilterErrorsFailTheirRequestAndReachTheClient) {
    for (const char* at : {"initial", "ready"}) {
        // The failing filter sits below an Invert, so the text must pass through a filter that
        // knows nothing of it and reach the client unchanged.
        VSNodeRef* node = filter(tp, "Invert", clipArgs(fail(source(gray8, 8, 4, 5), 2, at)));
        EXPECT_EQ(frameError(node, 2), "boom") << at;
        // A failed frame does not spoil the node: its neighbour is still made.
        EXPECT_EQ(frameError(node, 1), "") << at;
        api->freeNode(node);
    }
}

// Notes the frame number that Sequence reports to its "onerror" function; userData is the test's
// own vector.
void VS_CC countCall(const VSMap* in, VSMap*, void* userData, VSCore*, const VSAPI* vsapi) {
    static_cast<std::vector<int64_t>*>(userData)->push_back(vsapi->propGetInt(in, "n", 0, nullptr));
}

TEST_F(SchedulingTest, FailedDependencyGivesTheFilterAnErrorCall) {
    std::vector<int64_t> errorCalls;
    // No function is given for freeing the user data, since the vector belongs to the test.
    VSFuncRef* onError = api->createFunc(countCall, &errorCalls, nullptr, core, api);
    VSMap* args = clipArgs(fail(source(gray8, 8, 4, 5), 3, "ready"));
    api->propSetInt(args, "radius", 1, paReplace);
    api->propSetFunc(args, "onerror", onError, paReplace);
    // The map keeps a reference of its own, so the test's can go at once.
    api->freeFunc(onError);
    VSNodeRef* seq = filter(tp, "Sequence", args);
    EXPECT_EQ(frameError(seq, 2), "boom");  // frames 1, 2, 3 requested; 3 failed
    // The filter gets one error call, for frame 2, which it was making, and not for frame 3, which
    // failed.
    EXPECT_EQ(errorCalls, std::vector<int64_t>{2});
    // Frame 0 needs only frames 0 and 1, so the failure of 3 does not touch it.
    EXPECT_EQ(frameError(seq, 0), "");
    api->freeNode(seq);
}

TEST_F(SchedulingTest, HostErrorsName) {
    VSPlugin* faulty = load(FAULTY_PLUGIN, "faulty");
    VSNodeRef* src = source(gray8, 8, 4, 5);
    // Cloned because clipArgs releases what it is given, while src is needed again for the second
    // filter and for the direct requests below.
    VSNodeRef* noFrame = filter(faulty, "NoFrame", clipArgs(api->cloneNodeRef(src)));
    VSNodeRef* outOfRange = filter(faulty, "OutOfRange", clipArgs(api->cloneNodeRef(src)));
    EXPECT_EQ(frameError(noFrame, 1), "filter 'Faulty' returned no frame for frame 1 and set no error");
    // A bad request made by a filter is reported with that filter's name in front; the client's
    // own bad requests below have no such prefix.
    EXPECT_EQ(frameError(outOfRange, 1), "filter 'Faulty': frame 6 requested of 'source', which has frames 0 to 4");
    EXPECT_EQ(frameError(src, 5), "frame 5 requested of 'source', which has frames 0 to 4");
    EXPECT_EQ(frameError(src, -1), "frame -1 requested of 'source', which has frames 0 to 4");
    api->freeNode(noFrame);
    api->freeNode(outOfRange);
    api->freeNode(src);
}

TEST_F(SchedulingTest, SourceProducerErrorsFailTheirRequest) {
    VSVideoInfo vi{gray8, 25, 1, 8, 4, 3, 0};
    // Covers the three ways a producer can end: frame 0 is delivered, frame 1 sets an error, and
    // frame 2 gives neither, so the host supplies a message itself.
    VSNodeRef* node = ehost::createSourceNode(core, vi, [this](int n, std::string* error) -> const VSFrameRef* {
        if (n == 1) *error = "no such frame";
        return n == 0 ? patternFrame(gray8, 8, 4, n) : nullptr;
    });
    EXPECT_EQ(frameError(node, 0), "");
    EXPECT_EQ(frameError(node, 1), "no such frame");
    EXPECT_EQ(frameError(node, 2), "filter 'source' returned no frame for frame 2 and set no error");
    api->freeNode(node);
}

TEST_F(SchedulingTest, FramesOfTheWrongFormatOrSizeAreRefused) {
    VSVideoInfo vi{gray8, 25, 1, 8, 4, 2, 0};
    VSNodeRef* node = ehost::createSourceNode(core, vi, [this](int n, std::string*) -> const VSFrameRef* {
        // Frame 0 is one row too high, 8x5 for a clip of 8x4; frame 1 has the right size but 9-bit
        // samples in a Gray8 clip.
        return n == 0 ? patternFrame(gray8, 8, 5, n) : patternFrame(format(cmGray, stInteger, 9), 8, 4, n);
    });
    EXPECT_NE(frameError(node, 0).find("as frame 0, but its clip is 8x4"), std::string::npos);
    EXPECT_NE(frameError(node, 1).find("as frame 1, but its clip is Gray8"), std::string::npos);
    api->freeNode(node);
}

TEST_F(SchedulingTest, GetFrameTruncatesItsErrorSafely) {
    VSNodeRef* node = fail(source(gray8, 8, 4, 3), 0, "ready");
    char buffer[8];
    std::memset(buffer, 'z', sizeof buffer);
    // The host is told of 4 bytes although the buffer has 8: "boom" must be cut to "boo" and a
    // closing zero, and the 'z' in byte 4 shows that nothing was written past the stated size.
    EXPECT_EQ(api->getFrame(0, node, buffer, 4), nullptr);
    EXPECT_STREQ(buffer, "boo");
    EXPECT_EQ(buffer[4], 'z');
    // A client that does not want the text passes no buffer and still gets a null frame.
    EXPECT_EQ(api->getFrame(0, node, nullptr, 0), nullptr);
    api->freeNode(node);
}

TEST_F(SchedulingTest, AsyncRequestsGetFramesOrErrors) {
    VSNodeRef* node = fail(source(gray8, 8, 4, 5), 3, "ready");
    AsyncResults results;
    results.request(api, node, 2, 4);  // frames 2..5; 3 fails, 5 does not exist
    results.wait();
    // Results arrive in any order. Sorted, the two empty strings of frames 2 and 4 come first,
    // then "boom", then the text starting with "frame".
    std::sort(results.errors.begin(), results.errors.end());
    EXPECT_EQ(results.errors,
              (std::vector<std::string>{"", "", "boom", "frame 5 requested of 'Fail', which has frames 0 to 4"}));
    api->freeNode(node);
}

TEST_F(SchedulingTest, FreeingTheCoreWaitsForWorkInFlight) {
    VSNodeRef* node = filter(tp, "Invert", clipArgs(source(gray8, 64, 64, 40)));
    AsyncResults results;
    results.request(api, node, 0, 40);
    api->freeNode(node);  // the requests hold the node until they are done
    // There is deliberately no wait before this: finishCore itself has to return only after all
    // callbacks have run. The count below can then be read without the lock, as no worker is left
    // to change it.
    EXPECT_EQ(finishCore(), "");
    EXPECT_EQ(results.errors.size(), 40u);
}

// Asks for another frame from inside a callback, which runs on a worker: a wait there could block
// the very thread that is to make the frame.
void VS_CC getFrameInCallback(void*, const VSFrameRef* f, int, VSNodeRef* node, const char*) {
    ehost::apiV3()->freeFrame(f);
    ehost::apiV3()->freeFrame(ehost::apiV3()->getFrame(0, node, nullptr, 0));
}

TEST_F(SchedulingTest, WaitingForAFrameOnAWorkerIsFatal) {
    VSNodeRef* node = source(gray8, 8, 4, 1);
    // The fatal call happens on a worker, so the child process has to stay alive until then. The
    // sleep gives it up to ten seconds; a child that gets through it without dying fails the test.
    EXPECT_DEATH(
        {
            api->getFrameAsync(0, node, getFrameInCallback, nullptr);
            std::this_thread::sleep_for(std::chrono::seconds(10));
        },
        "getFrame: called on a worker thread");
    api->freeNode(node);
}

}  // namespace
}  // namespace hosttest
