// Every allocation of the plugin made to fail in turn, through the instrumented
// build: each failure reports exactly its message and releases all it holds; and
// the working set is allocated with the sizes the clip calls for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instrumentation.h"
#include "plugin_host.h"
#include "test_clips.h"

namespace hushlet_test {
namespace {

const Instrumentation& instrumentation() { return loadInstrumentation(); }

// Every allocation counted since startCounting, each with its record.
std::vector<Allocation> countedAllocations() {
    std::vector<Allocation> allocations = instrumentation().allocations();
    // Ties the records to the counter, so an allocation that was counted but not recorded cannot
    // slip past the size comparisons.
    EXPECT_EQ(static_cast<long>(allocations.size()), instrumentation().allocationCount());
    return allocations;
}

// The tests below list these texts in the order the plugin allocates, so the index of a failing
// allocation is also the index of its message. Reordering allocations in the plugin means
// reordering those lists.
constexpr const char* FILTER_BANK_MESSAGE = "Hushlet: malloc failure (filter bank)";
constexpr const char* RECORD_MESSAGE = "Hushlet: malloc failure (instance data)";
constexpr const char* BLOCK_MESSAGE = "Hushlet: malloc failure (block)";
constexpr const char* RING_MESSAGE = "Hushlet: malloc failure (ring)";
constexpr const char* LINES_MESSAGE = "Hushlet: malloc failure (tempIn/tempOut/temp2)";
constexpr const char* TABLES_MESSAGE = "Hushlet: malloc failure (lowWidths/highWidths/lowHeights/highHeights)";

class PluginAllocation : public testing::TestWithParam<Entry> {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
    // instrumented plugin that did not load.
    void SetUp() override { ASSERT_TRUE(instrumentation().ready()) << "the instrumented plugin did not load"; }
};

TEST_P(PluginAllocation, CreationReportsAFailedFilterArrayOrRecordAndReleasesAll) {
    const std::vector<const char*> messages = {FILTER_BANK_MESSAGE, FILTER_BANK_MESSAGE, FILTER_BANK_MESSAGE,
                                               FILTER_BANK_MESSAGE, RECORD_MESSAGE};
    // The round with -1 lets everything succeed and checks the count and sizes; the rounds after
    // it fail allocation 0, 1 and so on. Index 4, for example, is the instance record, after four
    // filter arrays.
    for (long failing = -1; failing < static_cast<long>(messages.size()); ++failing) {
        SCOPED_TRACE("failing allocation " + std::to_string(failing));
        PluginHost host(GetParam(), INSTRUMENTED_PLUGIN);
        ASSERT_NE(host.plugin, nullptr) << host.loadError;
        vs3::VSNodeRef* clip = makeSourceClip(host, registerFormat(host, formatNamed("YUV420P8")), 64, 48);
        // Counting starts after the source clip exists, so index 0 is the first allocation made by
        // the filter's creation.
        instrumentation().startCounting(failing);
        const Created created = host.create(clip, {});
        if (failing < 0) {
            EXPECT_EQ(created.error, "");
            const std::vector<Allocation> expected = {{9 * 4, true}, {7 * 4, true}, {7 * 4, true}, {9 * 4, true}};
            std::vector<Allocation> allocations = countedAllocations();
            // Fatal, because the lines after it take the last element and would be undefined on an
            // empty list.
            ASSERT_EQ(allocations.size(), messages.size());
            // The record comes last and is checked only for being unaligned. It is then removed,
            // so its size, which may change with the structure, is not pinned by this test.
            EXPECT_FALSE(allocations.back().aligned);
            allocations.pop_back();
            EXPECT_EQ(allocations, expected);
            host.api->freeNode(created.node);
        } else {
            EXPECT_EQ(created.error, messages[static_cast<std::size_t>(failing)]);
            EXPECT_EQ(created.node, nullptr);
        }
        host.api->freeNode(clip);
        EXPECT_EQ(host.finish(), "");
        // Checked after the host has finished, so whatever the node held must be gone as well; in
        // failing rounds there is no node, and creation itself has to release what it had
        // obtained.
        EXPECT_EQ(instrumentation().live(), std::make_pair(0L, 0L));
    }
}

TEST_P(PluginAllocation, FrameReportsEachFailedBufferAndReleasesAll) {
    // By failing allocation; float clips too work in a block of their own.
    const std::vector<const char*> messages = {BLOCK_MESSAGE,  RING_MESSAGE,   LINES_MESSAGE,
                                               LINES_MESSAGE,  LINES_MESSAGE,  TABLES_MESSAGE,
                                               TABLES_MESSAGE, TABLES_MESSAGE, TABLES_MESSAGE};
    for (const char* format : {"YUV420P8", "GRAYS"}) {
        for (long failing = -1; failing < static_cast<long>(messages.size()); ++failing) {
            SCOPED_TRACE(std::string(format) + " failing allocation " + std::to_string(failing));
            PluginHost host(GetParam(), INSTRUMENTED_PLUGIN);
            vs3::VSNodeRef* clip = makeSourceClip(host, registerFormat(host, formatNamed(format)), 64, 48);
            const Created created = host.create(clip, {});
            ASSERT_NE(created.node, nullptr) << created.error;
            // The node keeps its own memory while it lives, so the frame is measured against this
            // level and not against zero.
            const auto heldByFilter = instrumentation().live();

            // Restarting the count here keeps creation out of it: allocation 0 is now the first
            // one made for the frame.
            instrumentation().startCounting(failing);
            char error[256] = {};
            const vs3::VSFrameRef* frame = host.api->getFrame(0, created.node, error, sizeof error);
            if (failing < 0) {
                EXPECT_NE(frame, nullptr) << error;
                EXPECT_EQ(instrumentation().allocationCount(), static_cast<long>(messages.size()));
            } else {
                EXPECT_EQ(frame, nullptr);
                EXPECT_STREQ(error, messages[static_cast<std::size_t>(failing)]);
            }
            // The frame released its whole working set before it returned.
            EXPECT_EQ(instrumentation().live(), heldByFilter);
            host.api->freeFrame(frame);
            host.api->freeNode(created.node);
            host.api->freeNode(clip);
            EXPECT_EQ(host.finish(), "");
            EXPECT_EQ(instrumentation().live(), std::make_pair(0L, 0L));
        }
    }
}

struct SizesCase {
    const char* format;
    int width;
    int height;
    Arguments arguments;
    // The decomposition depth expected for the case, which sets the length of the four size
    // tables.
    int levels;
};

// The last allocation fails, so every size is known without running the pipeline.
TEST_P(PluginAllocation, TheWorkingSetFitsTheClipsLargestPlane) {
    // The sizes cover a height greater than the width, a width that is no multiple of 16 and
    // samples of one, two and four bytes. Where nsteps is not given, the expected depth differs
    // with the clip: 6 for 1920 × 1080 but 4 for 64 × 48.
    const SizesCase cases[] = {
        {"GRAY8", 1920, 1080, {}, 6},
        {"YUV420P16", 200, 100, {.nsteps = 3}, 3},
        {"GRAY8", 48, 192, {.nsteps = 1}, 1},
        {"RGBS", 64, 48, {}, 4},
    };
    for (const SizesCase& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        PluginHost host(GetParam(), INSTRUMENTED_PLUGIN);
        const vs3::VSFormat* format = registerFormat(host, formatNamed(c.format));
        vs3::VSNodeRef* clip = makeSourceClip(host, format, c.width, c.height);
        const Created created = host.create(clip, c.arguments);
        ASSERT_NE(created.node, nullptr) << created.error;
        // The stride is chosen by the host and may include padding, so it is taken from a real
        // source frame instead of being worked out from the width.
        const vs3::VSFrameRef* source = host.api->getFrame(0, clip, nullptr, 0);
        const auto stride = static_cast<std::size_t>(host.api->getStride(source, 0));
        host.api->freeFrame(source);

        // Index 8 is the ninth and last allocation. The comparison below expects nine records, so
        // the request that fails must be recorded too.
        instrumentation().startCounting(8);
        EXPECT_EQ(host.api->getFrame(0, created.node, nullptr, 0), nullptr);

        std::vector<Allocation> expected;
        expected.reserve(9);
        // Dividing by the sample size turns the stride into samples per row, padding included; the
        // block then holds one four-byte float for each of them, whatever the clip's own sample
        // size.
        const std::size_t rowFloats = stride / static_cast<std::size_t>(format->bytesPerSample);
        expected.push_back({static_cast<std::size_t>(c.height) * 4 * rowFloats, true});
        // The ring's rows hold whole cache lines of floats.
        const std::size_t ringRowBytes = (static_cast<std::size_t>(c.width) + 15) / 16 * 64;
        expected.push_back({16 * ringRowBytes, true});
        // One line buffer must serve both rows and columns, so the longer side counts: 48 × 192
        // gives 192 × 4 + 128 = 896 bytes.
        const std::size_t lineBytes = static_cast<std::size_t>(std::max(c.width, c.height)) * 4 + 128;
        expected.insert(expected.end(), 3, {lineBytes, true});
        expected.insert(expected.end(), 4, {static_cast<std::size_t>(c.levels) * 4, false});
        EXPECT_EQ(countedAllocations(), expected);

        host.api->freeNode(created.node);
        host.api->freeNode(clip);
        EXPECT_EQ(host.finish(), "");
    }
}

// Every allocation of the shifted average, at creation (with the band gains of
// the automatic threshold) and in a frame, failed in turn: one message each,
// nothing left behind.
TEST_P(PluginAllocation, TheShiftedAverageReportsEachFailedAllocationAndReleasesAll) {
    const std::pair<const char*, Arguments> cases[] = {
        {"YUV420P8", {}}, {"GRAYS", {.threshold = 5.0, .shifts = 3}}, {"YUV420P16", {.shifts = 1}}};
    for (const auto& [formatName, arguments] : cases) {
        // Both counts are measured by the round with -1, which sets the limit the loop tests again
        // before its next round. Starting at zero is enough to let that first round in.
        long creationAllocations = 0;
        long frameAllocations = 0;
        for (const bool inFrame : {false, true}) {
            for (long failing = -1; failing < (inFrame ? frameAllocations : creationAllocations); ++failing) {
                SCOPED_TRACE(std::string(formatName) + (inFrame ? " frame" : " creation") + " failing allocation " +
                             std::to_string(failing));
                PluginHost host(GetParam(), INSTRUMENTED_PLUGIN);
                vs3::VSNodeRef* clip = makeSourceClip(host, registerFormat(host, formatNamed(formatName)), 64, 48);
                // In the frame pass creation must succeed, so nothing is made to fail until the
                // count is restarted just before the frame is requested.
                instrumentation().startCounting(inFrame ? -1 : failing);
                const Created created = host.create(clip, arguments, SHIFTED_AVERAGE);
                if (!inFrame && failing >= 0) {
                    // Searching backwards from position 0 can match only at the start, so this
                    // tests the prefix and leaves open which buffer is named.
                    EXPECT_EQ(created.error.rfind("HushletTI: malloc failure (", 0), 0u) << created.error;
                    EXPECT_EQ(created.node, nullptr);
                } else {
                    ASSERT_NE(created.node, nullptr) << created.error;
                    // Has to be read before the count restarts below; the frame pass keeps the
                    // value from the creation pass.
                    creationAllocations = inFrame ? creationAllocations : instrumentation().allocationCount();
                    instrumentation().startCounting(inFrame ? failing : -1);
                    char error[256] = {};
                    const vs3::VSFrameRef* frame = host.api->getFrame(0, created.node, error, sizeof error);
                    if (inFrame && failing >= 0) {
                        EXPECT_EQ(frame, nullptr);
                        EXPECT_EQ(std::string(error).rfind("HushletTI: malloc failure (", 0), 0u) << error;
                    } else {
                        EXPECT_NE(frame, nullptr) << error;
                        frameAllocations = instrumentation().allocationCount();
                    }
                    host.api->freeFrame(frame);
                    host.api->freeNode(created.node);
                }
                host.api->freeNode(clip);
                EXPECT_EQ(host.finish(), "");
                EXPECT_EQ(instrumentation().live(), std::make_pair(0L, 0L));
            }
        }
        // Without a lower bound, a counter stuck at zero would end each loop after its first round
        // and the test would pass having failed nothing.
        EXPECT_GE(creationAllocations, 5);
        EXPECT_GE(frameAllocations, 9);
    }
}

// Runs each test above once for every element of ENTRIES, with entryTestName supplying the names.
INSTANTIATE_TEST_SUITE_P(PluginEntry, PluginAllocation, testing::ValuesIn(ENTRIES), entryTestName);

}  // namespace
}  // namespace hushlet_test
