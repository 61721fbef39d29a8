// Thousands of small frames of random formats, sizes and arguments, made many at
// a time, with one allocation of the plugin failing in every batch at a random
// place: the frame that met it reports exactly one of the filter's messages, every
// other frame equals the clean run's, and nothing is leaked or written out of
// bounds. Creation meets a failure too, once per clip.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "frame_batch.h"
#include "instrumentation.h"
#include "plugin_host.h"
#include "test_clips.h"

namespace hushlet_test {
namespace {

// Printed with every failure, so that a failing clip can be made again.
constexpr std::uint32_t SOAK_SEED = 0xFA17;
constexpr int CLIPS = 30;
constexpr int FRAMES = 64;
// Must divide FRAMES: the batches start at 0, 8, .. 56, and a last partial batch would ask for
// frames past the end of the clip and of the clean run.
constexpr int BATCH = 8;

const std::vector<std::string> CREATION_MESSAGES = {"Hushlet: malloc failure (filter bank)",
                                                    "Hushlet: malloc failure (instance data)"};
const std::vector<std::string> FRAME_MESSAGES = {
    "Hushlet: malloc failure (block)", "Hushlet: malloc failure (ring)", "Hushlet: malloc failure (tempIn/tempOut/temp2)",
    "Hushlet: malloc failure (lowWidths/highWidths/lowHeights/highHeights)"};

// The formats of the end-to-end tests and a few more subsamplings and depths.
constexpr FormatCase MORE_FORMATS[] = {
    {"YUV410P8", vs3::cmYUV, vs3::stInteger, 8, 2, 2},   {"YUV411P12", vs3::cmYUV, vs3::stInteger, 12, 2, 0},
    {"YUV440P16", vs3::cmYUV, vs3::stInteger, 16, 0, 1}, {"GRAY9", vs3::cmGray, vs3::stInteger, 9, 0, 0},
    {"YCOCGPS", vs3::cmYCoCg, vs3::stFloat, 32, 0, 0},   {"YUV420PS", vs3::cmYUV, vs3::stFloat, 32, 1, 1},
};

// One random clip with its filter arguments. planClip always sets threshold and method, which
// describe reads unchecked; nsteps, percent and planes may be left unset.
struct ClipPlan {
    FormatCase format;
    int width;
    int height;
    Arguments arguments;
    bool oddFloats;
};

std::string describe(const ClipPlan& plan) {
    std::string text = std::string(plan.format.name) + " " + std::to_string(plan.width) + "x" +
                       std::to_string(plan.height) + " threshold " + std::to_string(*plan.arguments.threshold) +
                       " method " + std::to_string(*plan.arguments.method);
    if (plan.arguments.nsteps) {
        text += " nsteps " + std::to_string(*plan.arguments.nsteps);
    }
    if (plan.arguments.percent) {
        text += " percent " + std::to_string(*plan.arguments.percent);
    }
    for (const std::int64_t plane : plan.arguments.planes) {
        text += " plane " + std::to_string(plane);
    }
    return text;
}

// Both ends are included and low must not exceed high, hence the - 1 wherever a count gives the
// upper end.
int pick(std::mt19937& random, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
}

// Sides of whole chroma samples, each selected plane at least 5 by 5.
ClipPlan planClip(std::mt19937& random) {
    // The order of the draws is part of what the seed means: adding, removing or moving one
    // changes this clip and all later ones. The standard distributions and std::shuffle may also
    // differ between library implementations.
    ClipPlan plan{};
    const int known = static_cast<int>(std::size(FORMATS));
    const int choice = pick(random, 0, known + static_cast<int>(std::size(MORE_FORMATS)) - 1);
    plan.format = choice < known ? FORMATS[choice] : MORE_FORMATS[choice - known];
    const int numPlanes = plan.format.colorFamily == vs3::cmGray ? 1 : 3;

    std::vector<std::int64_t> planes(static_cast<std::size_t>(numPlanes));
    for (int p = 0; p < numPlanes; ++p) {
        planes[static_cast<std::size_t>(p)] = p;
    }
    std::shuffle(planes.begin(), planes.end(), random);
    // Two times in three the clip names its planes: a random, non-empty choice without repeats and
    // in any order. For example, a shuffled {2, 0, 1} cut to two gives {2, 0}. Otherwise the
    // argument stays empty.
    if (pick(random, 0, 2) > 0) {
        planes.resize(static_cast<std::size_t>(pick(random, 1, numPlanes)));
        plan.arguments.planes = planes;
    }
    // An empty list counts as including chroma; only a gray format or the single plane 0 does
    // without.
    const bool chroma = numPlanes > 1 && (plan.arguments.planes.empty() || plan.arguments.planes != std::vector<std::int64_t>{0});
    const int stepW = 1 << plan.format.subSamplingW;
    const int stepH = 1 << plan.format.subSamplingH;
    const int smallest = chroma ? 5 : 1;
    // The drawn number counts chroma samples, so 5 is the least where chroma is filtered.
    // Otherwise it may be 1, and the second operand lifts the side to the first multiple of the
    // step that is at least 5: with a step of 4, a draw of 1 gives 4, which becomes 8.
    plan.width = std::max(pick(random, smallest, 20) * stepW, (5 + stepW - 1) / stepW * stepW);
    plan.height = std::max(pick(random, smallest, 20) * stepH, (5 + stepH - 1) / stepH * stepH);

    plan.arguments.threshold = std::uniform_real_distribution<double>(0.5, 12.0)(random);
    plan.arguments.method = pick(random, 0, 2);
    if (pick(random, 0, 1)) {
        plan.arguments.nsteps = pick(random, 1, 8);
    }
    constexpr double PERCENTS[] = {0.0, 30.0, 85.0, 100.0};
    if (pick(random, 0, 1)) {
        plan.arguments.percent = PERCENTS[pick(random, 0, 3)];
    }
    plan.oddFloats = pick(random, 0, 1) == 1;
    return plan;
}

std::vector<int> frameNumbers(int first, int count) {
    std::vector<int> numbers(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        numbers[static_cast<std::size_t>(i)] = first + i;
    }
    return numbers;
}

bool isOneOf(const std::string& message, const std::vector<std::string>& messages) {
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

using HardeningFaultSoak = testing::TestWithParam<Entry>;

// Each clip is first run without failures to learn how many allocations creation and a frame make
// and what the frames look like; those counts then bound the random index of the allocation to
// fail.
TEST_P(HardeningFaultSoak, EachFailedAllocationFailsOneFrameWithItsMessageAndNothingElse) {
    const Instrumentation& instrumentation = loadInstrumentation();
    ASSERT_TRUE(instrumentation.ready()) << "the instrumented plugin did not load";
    // hardware_concurrency may return 0 when the number is unknown, which std::max turns into 1.
    // Eight hardware threads give 18 here.
    const int threads = 2 * static_cast<int>(std::max(1u, std::thread::hardware_concurrency())) + 2;
    // Each entry gets its own sequence of clips, so making a failing clip again takes the entry
    // from the test's name as well as the printed seed.
    std::mt19937 random(SOAK_SEED + static_cast<std::uint32_t>(GetParam()));
    for (int clip = 0; clip < CLIPS; ++clip) {
        const ClipPlan plan = planClip(random);
        SCOPED_TRACE("clip " + std::to_string(clip) + " of seed " + std::to_string(SOAK_SEED) + ": " + describe(plan));
        PluginHost host(GetParam(), INSTRUMENTED_PLUGIN, threads);
        ASSERT_NE(host.plugin, nullptr) << host.loadError;
        const vs3::VSAPI* api = host.api;
        vs3::VSNodeRef* source = makeSourceClip(host, registerFormat(host, plan.format), plan.width, plan.height,
                                                {.numFrames = FRAMES, .oddFloats = plan.oddFloats});

        // With -1 the allocations are counted and none is made to fail.
        instrumentation.startCounting(-1);
        const Created filtered = host.create(source, plan.arguments);
        ASSERT_EQ(filtered.error, "");
        const long creationAllocations = instrumentation.allocationCount();
        // The baseline for the checks below: what the one working filter instance holds while it
        // lives.
        const auto heldByFilter = instrumentation.live();
        // The index counts from 0, so any drawn value is an allocation that the successful
        // creation reached. Creation must allocate at least once, or the range would be empty.
        instrumentation.startCounting(pick(random, 0, static_cast<int>(creationAllocations) - 1));
        const Created refused = host.create(source, plan.arguments);
        EXPECT_TRUE(isOneOf(refused.error, CREATION_MESSAGES)) << refused.error;
        EXPECT_EQ(refused.node, nullptr);
        // The refused creation must have given back everything it obtained before the failure,
        // while the first instance keeps its own.
        EXPECT_EQ(instrumentation.live(), heldByFilter);

        instrumentation.startCounting(-1);
        const std::map<int, FrameOutcome> clean = requestFrames(api, filtered.node, frameNumbers(0, FRAMES));
        // Taken as the same for every frame. If a batch made fewer allocations than BATCH *
        // perFrame, the chosen index might never be reached and the batch would end with 0
        // failures.
        const long perFrame = instrumentation.allocationCount() / FRAMES;
        for (const auto& [n, outcome] : clean) {
            ASSERT_FALSE(outcome.failed) << "frame " << n << ": " << outcome.error;
        }
        EXPECT_EQ(instrumentation.live(), heldByFilter);

        for (int first = 0; first < FRAMES; first += BATCH) {
            const long failing = pick(random, 0, static_cast<int>(BATCH * perFrame) - 1);
            instrumentation.startCounting(failing);
            int failures = 0;
            for (const auto& [n, outcome] : requestFrames(api, filtered.node, frameNumbers(first, BATCH))) {
                if (outcome.failed) {
                    ++failures;
                    EXPECT_TRUE(isOneOf(outcome.error, FRAME_MESSAGES))
                        << "frame " << n << ", allocation " << failing << ": " << outcome.error;
                } else {
                    // Frames of the same batch run beside the failing one, so a difference here
                    // means that its failure reached a neighbour.
                    EXPECT_EQ(outcome.planes, clean.at(n).planes) << "frame " << n << ", allocation " << failing;
                }
            }
            // Zero would mean that the failure was never met or went unreported, more than one
            // that it spread to other frames.
            EXPECT_EQ(failures, 1) << "allocation " << failing << " of frames " << first << " on";
            EXPECT_EQ(instrumentation.live(), heldByFilter) << "after frames " << first << " on";
        }
        api->freeNode(filtered.node);
        api->freeNode(source);
        EXPECT_EQ(host.finish(), "");
        // Only after both nodes are freed and the host has finished must the count drop to
        // nothing, including what the instance held.
        EXPECT_EQ(instrumentation.live(), std::make_pair(0L, 0L));
        // The EXPECT checks let a failing clip run to its end; no further clip is started after
        // it.
        if (HasFailure()) {
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PluginEntry, HardeningFaultSoak, testing::ValuesIn(ENTRIES), entryTestName);

}  // namespace
}  // namespace hushlet_test
