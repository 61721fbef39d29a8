// Every allocation of the plugin made to fail in turn, through the instrumented
// build: each failure reports exactly its message and releases all it holds; and
// the working set is allocated with the sizes the clip calls for.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instrumented_allocation.h"
#include "plugin_host.h"
#include "test_clips.h"

namespace hushlet_test {
namespace {

// Holds the library open for the whole run, so its counters outlive each core.
struct Instrumentation {
    Instrumentation() : handle(dlopen(INSTRUMENTED_PLUGIN, RTLD_NOW | RTLD_LOCAL)) {
        if (handle) {
            startCounting = reinterpret_cast<StartCountingFunction>(dlsym(handle, START_COUNTING_SYMBOL));
            allocationCount = reinterpret_cast<AllocationCountFunction>(dlsym(handle, ALLOCATION_COUNT_SYMBOL));
            allocationRecord = reinterpret_cast<AllocationRecordFunction>(dlsym(handle, ALLOCATION_RECORD_SYMBOL));
            liveAllocations = reinterpret_cast<LiveAllocationsFunction>(dlsym(handle, LIVE_ALLOCATIONS_SYMBOL));
        }
    }
    ~Instrumentation() {
        if (handle) {
            dlclose(handle);
        }
    }
    bool ready() const { return startCounting && allocationCount && allocationRecord && liveAllocations; }
    std::pair<long, long> live() const {
        long aligned = 0;
        long plain = 0;
        liveAllocations(&aligned, &plain);
        return {aligned, plain};
    }

    void* handle;
    StartCountingFunction startCounting = nullptr;
    AllocationCountFunction allocationCount = nullptr;
    AllocationRecordFunction allocationRecord = nullptr;
    LiveAllocationsFunction liveAllocations = nullptr;
};

const Instrumentation& instrumentation() {
    static const Instrumentation loaded;
    return loaded;
}

struct Allocation {
    std::size_t bytes;
    bool aligned;
    bool operator==(const Allocation&) const = default;
};

std::vector<Allocation> countedAllocations() {
    std::vector<Allocation> allocations;
    for (long i = 0; i < instrumentation().allocationCount(); ++i) {
        Allocation allocation{};
        EXPECT_TRUE(instrumentation().allocationRecord(i, &allocation.bytes, &allocation.aligned));
        allocations.push_back(allocation);
    }
    return allocations;
}

constexpr const char* FILTER_BANK_MESSAGE = "Hushlet: malloc failure (filter bank)";
constexpr const char* RECORD_MESSAGE = "Hushlet: malloc failure (instance data)";
constexpr const char* BLOCK_MESSAGE = "Hushlet: malloc failure (block)";
constexpr const char* LINES_MESSAGE = "Hushlet: malloc failure (tempIn/tempOut/temp2)";
constexpr const char* TABLES_MESSAGE = "Hushlet: malloc failure (lowWidths/highWidths/lowHeights/highHeights)";

class PluginAllocation : public testing::TestWithParam<Entry> {
protected:
    void SetUp() override { ASSERT_TRUE(instrumentation().ready()) << dlerror(); }
};

TEST_P(PluginAllocation, CreationReportsAFailedFilterArrayOrRecordAndReleasesAll) {
    const std::vector<const char*> messages = {FILTER_BANK_MESSAGE, FILTER_BANK_MESSAGE, FILTER_BANK_MESSAGE,
                                               FILTER_BANK_MESSAGE, RECORD_MESSAGE};
    for (long failing = -1; failing < static_cast<long>(messages.size()); ++failing) {
        SCOPED_TRACE("failing allocation " + std::to_string(failing));
        PluginHost host(GetParam(), INSTRUMENTED_PLUGIN);
        ASSERT_NE(host.plugin, nullptr) << host.loadError;
        vs3::VSNodeRef* clip = makeSourceClip(host, registerFormat(host, formatNamed("YUV420P8")), 64, 48);
        instrumentation().startCounting(failing);
        const Created created = host.create(clip, {});
        if (failing < 0) {
            EXPECT_EQ(created.error, "");
            const std::vector<Allocation> expected = {{9 * 4, true}, {7 * 4, true}, {7 * 4, true}, {9 * 4, true}};
            std::vector<Allocation> allocations = countedAllocations();
            ASSERT_EQ(allocations.size(), messages.size());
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
        EXPECT_EQ(instrumentation().live(), std::make_pair(0L, 0L));
    }
}

struct FrameFailureCase {
    const char* format;
    std::vector<const char*> messages;  // by failing allocation
};

TEST_P(PluginAllocation, FrameReportsEachFailedBufferAndReleasesAll) {
    const FrameFailureCase cases[] = {
        {"YUV420P8",
         {BLOCK_MESSAGE, LINES_MESSAGE, LINES_MESSAGE, LINES_MESSAGE, TABLES_MESSAGE, TABLES_MESSAGE, TABLES_MESSAGE,
          TABLES_MESSAGE}},
        {"GRAYS",
         {LINES_MESSAGE, LINES_MESSAGE, LINES_MESSAGE, TABLES_MESSAGE, TABLES_MESSAGE, TABLES_MESSAGE, TABLES_MESSAGE}},
    };
    for (const FrameFailureCase& c : cases) {
        for (long failing = -1; failing < static_cast<long>(c.messages.size()); ++failing) {
            SCOPED_TRACE(std::string(c.format) + " failing allocation " + std::to_string(failing));
            PluginHost host(GetParam(), INSTRUMENTED_PLUGIN);
            vs3::VSNodeRef* clip = makeSourceClip(host, registerFormat(host, formatNamed(c.format)), 64, 48);
            const Created created = host.create(clip, {});
            ASSERT_NE(created.node, nullptr) << created.error;
            const auto heldByFilter = instrumentation().live();

            instrumentation().startCounting(failing);
            char error[256] = {};
            const vs3::VSFrameRef* frame = host.api->getFrame(0, created.node, error, sizeof error);
            if (failing < 0) {
                EXPECT_NE(frame, nullptr) << error;
                EXPECT_EQ(instrumentation().allocationCount(), static_cast<long>(c.messages.size()));
            } else {
                EXPECT_EQ(frame, nullptr);
                EXPECT_STREQ(error, c.messages[static_cast<std::size_t>(failing)]);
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
    int levels;
};

// The last allocation fails, so every size is known without running the pipeline.
TEST_P(PluginAllocation, TheWorkingSetFitsTheClipsLargestPlane) {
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
        const vs3::VSFrameRef* source = host.api->getFrame(0, clip, nullptr, 0);
        const auto stride = static_cast<std::size_t>(host.api->getStride(source, 0));
        host.api->freeFrame(source);

        const bool isInteger = format->sampleType == vs3::stInteger;
        const long failing = isInteger ? 7 : 6;
        instrumentation().startCounting(failing);
        EXPECT_EQ(host.api->getFrame(0, created.node, nullptr, 0), nullptr);

        std::vector<Allocation> expected;
        if (isInteger) {
            const std::size_t rowFloats = stride / static_cast<std::size_t>(format->bytesPerSample);
            expected.push_back({static_cast<std::size_t>(c.height) * 4 * rowFloats, true});
        }
        const std::size_t lineBytes = static_cast<std::size_t>(std::max(c.width, c.height)) * 4 + 128;
        expected.insert(expected.end(), 3, {lineBytes, true});
        expected.insert(expected.end(), 4, {static_cast<std::size_t>(c.levels) * 4, false});
        EXPECT_EQ(countedAllocations(), expected);

        host.api->freeNode(created.node);
        host.api->freeNode(clip);
        EXPECT_EQ(host.finish(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(PluginEntry, PluginAllocation, testing::ValuesIn(ENTRIES), entryTestName);

}  // namespace
}  // namespace hushlet_test
