// tools/hushlet-parallel.sh run as a user runs it, with GNU Parallel's logins to
// this machine standing for the hosts.
#include <gtest/gtest.h>

#include "clip_fixture.h"
#include "temp_dir.h"
#include "tool_process.h"

namespace hushlet::tool {
namespace {

using namespace testing;

// The tool as the script starts it on a host, through the tests' emulator if any.
std::string hushletCommand() {
    std::string command;
    // The script takes the whole command as the single value of --hushlet, so the words are joined
    // by one space, with none before the first and without quoting.
    for (const std::string& word : commandLine(HUSHLET_TOOL_PATH, {"--plugin", HUSHLET_PLUGIN_PATH}))
        command += (command.empty() ? "" : " ") + word;
    return command;
}

ToolRun runSplit(const TempDir& dir, std::vector<std::string> args) {
    // Both inserts go to the front, so the second ends up first: /bin/bash, the script, --hushlet,
    // the command, then args. This goes through runCommand, not runProgram, because the emulator
    // belongs before the tool and is already part of hushletCommand's string.
    args.insert(args.begin(), {HUSHLET_PARALLEL_SCRIPT, "--hushlet", hushletCommand()});
    args.insert(args.begin(), "/bin/bash");
    return runCommand(args, dir);
}

// Each chunk's summary of its automatic thresholds, one line each.
size_t countSummaries(const std::string& err) {
    size_t count = 0;
    // The step past the start of a match keeps find from returning the same one again.
    for (size_t at = 0; (at = err.find("hushlet: threshold auto per frame and plane", at)) != std::string::npos; ++at)
        ++count;
    return count;
}

TEST(ToolSplitOverHosts, ChunksRunInParallelJoinToOneRunBitForBitWithTheAutomaticThreshold) {
    TempDir dir;
    const std::string in = dir.file("in.y4m");
    // Frame 2 clean and flat: its threshold differs from its neighbours'.
    const std::string header = "YUV4MPEG2 W64 H48 F25:1 C420jpeg XCOLORRANGE=FULL";
    const std::string noisy = makeClip(header, {"", "", "", " Ib", "", ""});
    // A frame is 6 bytes of "FRAME\n" and 4608 of samples, 4614 in all. This holds for frames 0
    // and 1, whose lines have no parameters; the longer " Ib" line comes after the cut made below.
    const size_t frameBytes = 6 + 64 * 48 * 3 / 2;
    const size_t headerBytes = header.size() + 1;
    // The flat frame goes in after frames 0 and 1, which makes seven frames of the six.
    writeFile(in, noisy.substr(0, headerBytes + 2 * frameBytes) + "FRAME\n" + std::string(frameBytes - 6, '\x80') +
                      noisy.substr(headerBytes + 2 * frameBytes));
    const ToolRun whole = runProgram(HUSHLET_TOOL_PATH,
                                     {"--plugin", HUSHLET_PLUGIN_PATH, "--threshold", "auto", in, dir.file("whole.y4m")}, dir);
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_EQ(countSummaries(whole.err), 1u) << whole.err;
    const std::string expected = readFile(dir.file("whole.y4m"));
    ASSERT_EQ(readClip(dir.file("whole.y4m")).frames.size(), 7u);

    // The second number is 7 divided by the chunk size, rounded up: chunks of 2 make 4, chunks of
    // 3 make 3, and 7 or 100 make one. It is also the number of summaries, since each chunk's run
    // prints its own.
    for (const auto& [chunk, chunks] : {std::pair{"2", 4u}, {"3", 3u}, {"7", 1u}, {"100", 1u}}) {
        SCOPED_TRACE(std::string("chunks of ") + chunk);
        const ToolRun split = runSplit(dir, {"-S", ":", "--jobs", "3", "--chunk", chunk, "--", "--threshold", "auto",
                                             in, dir.file("joined.y4m")});
        EXPECT_EQ(split.status, 0) << split.err;
        EXPECT_EQ(countSummaries(split.err), chunks) << split.err;
        // Equal bytes mean that the joined file has one stream header, not one for each chunk.
        EXPECT_EQ(readFile(dir.file("joined.y4m")), expected);
    }
    // The default threshold is the automatic one too, unreported.
    const ToolRun piped = runSplit(dir, {"-S", ":", "--jobs", "2", "--chunk", "3", "--method", "soft", in, "-"});
    EXPECT_EQ(piped.status, 0) << piped.err;
    // An empty standard error shows that no chunk printed a summary, although the thresholds were
    // chosen automatically.
    EXPECT_EQ(piped.err, "");
    const ToolRun soft = runProgram(HUSHLET_TOOL_PATH, {"--plugin", HUSHLET_PLUGIN_PATH, "--method", "soft", in, "-"}, dir);
    EXPECT_EQ(piped.out, soft.out);
}

TEST(ToolSplitOverHosts, AFailedChunkFailsTheRunAndLeavesNoOutput) {
    TempDir dir;
    const std::string in = dir.file("in.y4m");
    writeFile(in, makeClip("YUV4MPEG2 W32 H16 F25:1 C420jpeg", {"", "", ""}));
    const ToolRun refused = runSplit(dir, {"-S", ":", "--chunk", "1", "--method", "7", in, dir.file("out.y4m")});
    EXPECT_EQ(refused.status, 2);
    // Searched for instead of compared whole, because three chunks of one frame may each write to
    // standard error.
    EXPECT_NE(refused.err.find("HushletTI: method must be set to 0, 1 or 2\n"), std::string::npos) << refused.err;
    const ToolRun ranged = runSplit(dir, {"--frames", "0:2", in, dir.file("out.y4m")});
    EXPECT_EQ(ranged.status, 2);
    // Here the script itself refuses the option, so its line is all there is.
    EXPECT_EQ(ranged.err, "hushlet-parallel: the chunks' --frames are this script's to choose\n");
    // runCommand removes its own .stdout and .stderr, so any other entry would be a partial output
    // or a chunk left by the script.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.y4m"});
}

}  // namespace
}  // namespace hushlet::tool
