/*
 * Starts the built tool as a child process on clips and pictures made in a temporary directory,
 * then judges it by its exit status, its output streams and the files it leaves. The usual path is
 * to write an input, go through runHushlet to runProgram, and decode the result. denoiseDirectly
 * is a second route to the same samples: it loads the plugin into the embedded host, without the
 * tool between. The terminal and interrupt tests start the child themselves, as they need a
 * pseudo-terminal or a process still running. Each test has a TempDir of its own, so none depends
 * on another's files.
 */
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>

#include "clip_fixture.h"
#include "embedded_host.h"
#include "interleaved_pixels.h"
#include "jpeg_fixture.h"
#include "jpeg_reader.h"
#include "metadata_fixture.h"
#include "png_fixture.h"
#include "png_reader.h"
#include "png_writer.h"
#include "temp_dir.h"
#include "tool_process.h"

namespace hushlet::tool {
namespace {

using namespace testing;

// Puts the plugin path and three threads in front of the caller's options. Being first, they give
// way to a later --plugin or -j in args, which the missing plugin case and the run with eight
// workers rely on. args is taken by value, so the insertion leaves the caller's list alone.
ToolRun runHushlet(const TempDir& dir, std::vector<std::string> args, const std::string& stdinPath = "/dev/null") {
    args.insert(args.begin(), {"--plugin", HUSHLET_PLUGIN_PATH, "-j", "3"});
    return runProgram(HUSHLET_TOOL_PATH, args, dir, stdinPath);
}

// runCommand sends standard error to a file, so progress is not shown and a successful run must
// leave it empty. Runs that are meant to print a warning or the automatic thresholds check their
// status and text themselves.
void expectSuccess(const ToolRun& run) {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "") << "nothing on a standard error that is no terminal";
}

// Every sample within a sixteenth of the range of the input's: denoised, not
// scrambled (a byte-order or stride mistake moves samples much further).
void expectCloseButChanged(const std::vector<uint8_t>& in, const std::vector<uint8_t>& out, int bits,
                           const std::string& what) {
    // A failed ASSERT leaves this helper only, not the test that called it. It comes first because
    // the loop reads both buffers by the size of in.
    ASSERT_EQ(in.size(), out.size()) << what;
    // Above 8 bits a sample takes two bytes, so the count of samples is half that of bytes.
    const size_t count = bits > 8 ? in.size() / 2 : in.size();
    int largest = 0;
    for (size_t i = 0; i < count; ++i) {
        const int after = sampleOf(out, i, bits);
        // Deeper samples sit in 16 bits, so a 10-bit one could hold more than 1023; such a value
        // is wrong however close it is to the input.
        ASSERT_LT(after, 1 << bits) << what;
        largest = std::max(largest, std::abs(after - sampleOf(in, i, bits)));
    }
    EXPECT_GT(largest, 0) << what << ": not denoised";
    // The bound is 16 steps at 8 bits, 64 at 10 bits and 4096 at 16 bits. Only the largest change
    // counts, so a single stray sample is enough to fail.
    EXPECT_LE(largest, (1 << bits) / 16) << what;
}

TEST(ToolRun, EveryColourTagRoundTripsWithItsHeaderAndFrameParameters) {
    // The size of 48 by 24 divides evenly under the subsampling of all these tags, including the
    // four to one of 411.
    const char* tags[] = {"420jpeg", "420paldv", "420mpeg2", "420",    "411",     "422",    "444",   "mono",
                          "420p9",   "420p10",   "420p12",   "420p16", "422p10",  "422p16", "444p12", "444p16",
                          "mono9",   "mono10",   "mono16"};
    TempDir dir;
    for (const std::string tag : tags) {
        // Interlacing, aspect ratio and the X fields have no part in the filtering, and the
        // output's header line must still repeat them character for character.
        const std::string header =
            "YUV4MPEG2 W48 H24 F30000:1001 It A128:117 C" + tag + " XYSCSS=" + tag + " XCOLORRANGE=FULL";
        // Only the middle frame has parameters of its own, so a writer that drops them, or repeats
        // them on the next frame, is caught.
        writeFile(dir.file("in.y4m"), makeClip(header, {"", " Ib XA=1", ""}));
        const bool mono = tag.starts_with("mono");
        const ToolRun run =
            runHushlet(dir, {"--planes", "0", "--threshold", "8", dir.file("in.y4m"), dir.file("out.y4m")});
        expectSuccess(run);
        const Clip in = readClip(dir.file("in.y4m"));
        const Clip out = readClip(dir.file("out.y4m"));
        EXPECT_EQ(out.header.line, header);
        ASSERT_EQ(out.frames.size(), 3u) << tag;
        for (size_t n = 0; n < 3; ++n) {
            EXPECT_EQ(out.frames[n].parameters, in.frames[n].parameters) << tag;
            const int bits = in.header.format.bitsPerSample;
            expectCloseButChanged(planeOf(in.frames[n].picture, 0), planeOf(out.frames[n].picture, 0), bits,
                                  tag + " luma");
            // Planes left out by --planes 0 must come through byte for byte. A mono clip has no
            // further planes, so the bound of 1 skips the loop.
            for (int plane = 1; plane < (mono ? 1 : 3); ++plane)
                EXPECT_EQ(planeOf(out.frames[n].picture, plane), planeOf(in.frames[n].picture, plane))
                    << tag << " plane " << plane << " was not selected";
        }
    }
}

// No --planes is given, so all three planes must have changed. Looking at the second frame shows
// that the default holds past the first one.
TEST(ToolRun, DenoisesEveryPlaneByDefault) {
    TempDir dir;
    writeFile(dir.file("in.y4m"), makeClip("YUV4MPEG2 W64 H32 F25:1 C420p10", {"", ""}));
    expectSuccess(runHushlet(dir, {"--threshold", "8", dir.file("in.y4m"), dir.file("out.y4m")}));
    const Clip in = readClip(dir.file("in.y4m"));
    const Clip out = readClip(dir.file("out.y4m"));
    ASSERT_EQ(out.frames.size(), 2u);
    for (int plane = 0; plane < 3; ++plane)
        expectCloseButChanged(planeOf(in.frames[1].picture, plane), planeOf(out.frames[1].picture, plane), 10,
                              "plane " + std::to_string(plane));
}

// The filter run on one picture straight through the host's function table,
// apart from the tool's own plumbing.
std::vector<uint8_t> denoiseDirectly(const Picture& picture, double threshold, const char* function,
                                     int64_t shifts = 2) {
    const vs3::VSAPI* api = ehost::apiV3();
    vs3::VSCore* core = ehost::createCore({});
    std::string error;
    // Every later step needs the plugin. EXPECT records the reason for a failed load but does not
    // stop the function.
    EXPECT_TRUE(ehost::loadPlugin(core, HUSHLET_PLUGIN_PATH, &error)) << error;
    const PictureFormat& f = picture.format;
    const vs3::VSFormat* format =
        api->registerFormat(vs3::cmYUV, vs3::stInteger, f.bitsPerSample, f.subSamplingW, f.subSamplingH, core);
    // Describes a clip of constant format and size at 25 frames per second with a single frame, so
    // the filter sees one picture and no neighbours.
    const vs3::VSVideoInfo info{format, 25, 1, picture.width, picture.height, 1, 0};
    // Called by the host when the filter asks for its source frame. It captures this function's
    // locals by reference, which holds because the frame is fetched and the core freed before the
    // function returns.
    const auto produce = [&](int, std::string*) -> const vs3::VSFrameRef* {
        vs3::VSFrameRef* frame = api->newVideoFrame(format, picture.width, picture.height, nullptr, core);
        for (int plane = 0; plane < 3; ++plane) {
            // Picture rows are packed, while the host's frames may have padding after each row.
            // Hence the copy goes row by row, stepping by the stride on one side and by rowBytes
            // on the other; one copy of the whole plane would shift the rows wherever the two
            // differ.
            const size_t rowBytes = planeRowBytes(f, picture.width, plane);
            for (int y = 0; y < planeHeight(f, picture.height, plane); ++y)
                std::memcpy(api->getWritePtr(frame, plane) + y * api->getStride(frame, plane),
                            planeData(picture, plane) + static_cast<size_t>(y) * rowBytes, rowBytes);
        }
        return frame;
    };
    vs3::VSMap* args = api->createMap();
    vs3::VSNodeRef* source = ehost::createSourceNode(core, info, produce);
    api->propSetNode(args, "clip", source, vs3::paReplace);
    // The map holds its own reference to the node once it is set, so this one can go before the
    // filter is invoked.
    api->freeNode(source);
    api->propSetFloat(args, "threshold", threshold, vs3::paReplace);
    // Only HushletTI is passed a count of shifts; the single-pass Hushlet is called without that
    // argument.
    if (std::string(function) == "HushletTI")
        api->propSetInt(args, "shifts", shifts, vs3::paReplace);
    vs3::VSMap* result = api->invoke(api->getPluginByNs("hl", core), function, args);
    vs3::VSNodeRef* node = api->propGetNode(result, "clip", 0, nullptr);
    char message[256] = {};
    const vs3::VSFrameRef* frame = api->getFrame(0, node, message, sizeof message);
    EXPECT_NE(frame, nullptr) << message;
    std::vector<uint8_t> samples;
    // A missing frame has already been recorded as a failure. Skipping the loop then avoids
    // reading through null and returns no samples, which cannot equal a real picture's.
    for (int plane = 0; frame && plane < 3; ++plane) {
        const size_t rowBytes = planeRowBytes(f, picture.width, plane);
        for (int y = 0; y < planeHeight(f, picture.height, plane); ++y) {
            const uint8_t* row = api->getReadPtr(frame, plane) + y * api->getStride(frame, plane);
            samples.insert(samples.end(), row, row + rowBytes);
        }
    }
    // Frame, node and maps are let go before the core that they belong to. The core's report must
    // then be empty.
    api->freeFrame(frame);
    api->freeNode(node);
    api->freeMap(result);
    api->freeMap(args);
    EXPECT_EQ(ehost::freeCoreAndReport(core), "");
    return samples;
}

// The shifted average by default; one shift is the single pass.
TEST(ToolRun, GivesWhatTheFilterGivesThroughTheHost) {
    TempDir dir;
    writeFile(dir.file("in.y4m"), makeClip("YUV4MPEG2 W48 H20 F25:1 C422p10", {"", ""}));
    // Without --shifts the result must match denoiseDirectly with its own default of 2, so a
    // change of the tool's default shows up here.
    expectSuccess(runHushlet(dir, {"--threshold", "6", dir.file("in.y4m"), dir.file("out.y4m")}));
    expectSuccess(runHushlet(dir, {"--threshold", "6", "--shifts", "1", dir.file("in.y4m"), dir.file("single.y4m")}));
    const Clip in = readClip(dir.file("in.y4m"));
    const Clip out = readClip(dir.file("out.y4m"));
    const Clip single = readClip(dir.file("single.y4m"));
    ASSERT_EQ(out.frames.size(), 2u);
    ASSERT_EQ(single.frames.size(), 2u);
    // denoiseDirectly sees each frame as a clip of its own, so equality also shows that the tool's
    // frames do not influence one another.
    for (size_t n = 0; n < 2; ++n) {
        EXPECT_EQ(out.frames[n].picture.samples, denoiseDirectly(in.frames[n].picture, 6, "HushletTI"))
            << "frame " << n;
        EXPECT_EQ(single.frames[n].picture.samples, denoiseDirectly(in.frames[n].picture, 6, "Hushlet"))
            << "frame " << n;
        // Without this check the two comparisons above would still pass if both functions gave the
        // same samples.
        EXPECT_NE(single.frames[n].picture.samples, out.frames[n].picture.samples) << "frame " << n;
    }
}

// The whole clip's frames after its header, in one string.
std::string framesOf(const std::string& clip) {
    // The header ends at the first newline. If there is none, find gives npos, adding 1 wraps it
    // to 0 and the whole string comes back.
    return clip.substr(clip.find('\n') + 1);
}

TEST(ToolRun, ChunksJoinToTheWholeRunBitForBit) {
    TempDir dir;
    writeFile(dir.file("in.y4m"), makeClip("YUV4MPEG2 W40 H24 F25:1 C420jpeg", std::vector<std::string>(7, "")));
    expectSuccess(runHushlet(dir, {dir.file("in.y4m"), dir.file("whole.y4m")}));
    const std::string whole = readFile(dir.file("whole.y4m"));
    std::string joined;
    // A range includes its start and excludes its end: of the seven frames these take 0 to 2, then
    // 3, then 4 and 5, then 6. Together they cover each frame once, with the open forms at both
    // ends.
    for (const char* range : {":3", "3:4", "4:6", "6:"}) {
        expectSuccess(runHushlet(dir, {"--frames", range, dir.file("in.y4m"), dir.file("part.y4m")}));
        const std::string part = readFile(dir.file("part.y4m"));
        // Each part is a complete clip with a header. The first keeps it and the others lose
        // theirs, since the joined text must have just one to equal the whole run.
        joined += joined.empty() ? part : framesOf(part);
    }
    EXPECT_EQ(joined, whole);
    // Equality alone would also hold if the whole run and its parts lacked the same frames, so the
    // count is checked on its own.
    EXPECT_EQ(readClip(dir.file("whole.y4m")).frames.size(), 7u);
    // Goes past runHushlet, which would add three threads, and also tries the joined spelling -j1.
    expectSuccess(runProgram(HUSHLET_TOOL_PATH, {"-j1", "--plugin", HUSHLET_PLUGIN_PATH, dir.file("in.y4m"),
                                                 dir.file("serial.y4m")},
                             dir));
    EXPECT_EQ(readFile(dir.file("serial.y4m")), whole) << "one thread and three differ";
}

// Makes a gray picture channels times as wide and reads each row as interleaved pixels: 40 RGB
// pixels come from 120 gray samples. So the channels, alpha included, all carry noise, at the
// depth asked for.
StillImage makeStill(int channels, int bits, int width, int height) {
    const Picture gray = makeNoisyPicture({ColorFamily::GRAY, bits, 0, 0}, width * channels, height, 5);
    return splitChannels(gray.samples.data(), width, height, channels, bits);
}

// The one line of --threshold auto: the median, least and most threshold.
std::vector<double> autoThresholdsOf(const ToolRun& run, const std::string& option = "auto") {
    // Group 1 is the option as the tool repeats it and group 2 the optional scale nested in it, so
    // the three thresholds are groups 3, 4 and 5. Each must have two decimals. The noise at the
    // end must be there, but its value is not captured.
    static const std::regex LINE(
        R"(hushlet: threshold (auto(:[0-9.]+)?) per frame and plane \(8-bit scale\): median ([0-9]+\.[0-9]{2}), )"
        R"(least ([0-9]+\.[0-9]{2}), most ([0-9]+\.[0-9]{2}); noise sigma median [0-9]+\.[0-9]{2}\n)");
    std::smatch match;
    EXPECT_EQ(run.status, 0) << run.err;
    // regex_match must cover all of standard error, so a second line or a progress display fails
    // as well. Three zeros are returned then, because the callers index the result without looking
    // at its size.
    if (!std::regex_match(run.err, match, LINE)) {
        ADD_FAILURE() << run.err;
        return {0, 0, 0};
    }
    EXPECT_EQ(match[1].str(), option);
    return {std::stod(match[3].str()), std::stod(match[4].str()), std::stod(match[5].str())};
}

// Frame 0 clean and flat, frames 1 and 2 noisy: each frame's threshold comes from
// that frame alone, so a range gives the frames of the whole run.
TEST(ToolRun, AutoThresholdIsChosenPerFrameAndReportedEvenWhenQuiet) {
    const std::string header = "YUV4MPEG2 W64 H48 F25:1 C420jpeg";
    const std::string noisy = makeClip(header, {"", ""}, 9);
    // One 4:2:0 frame of 64 by 48: 3072 luma bytes and twice 768 of chroma, 4608 in all, each at
    // the middle value 128.
    const std::string flat(64 * 48 * 3 / 2, '\x80');
    TempDir dir;
    // Puts the flat frame between the header and the two noisy ones. The substr skips the noisy
    // clip's own header and its newline, leaving a text that begins at its first FRAME line.
    writeFile(dir.file("in.y4m"), header + "\nFRAME\n" + flat + noisy.substr(header.size() + 1));
    const std::vector<double> whole =
        autoThresholdsOf(runHushlet(dir, {"-q", "--threshold", "auto", dir.file("in.y4m"), dir.file("whole.y4m")}));
    // The least of the three frames' thresholds belongs to the flat one. It is 0.01 and not 0, as
    // the filter takes only thresholds above 0; frame 0 must still come out unchanged, as checked
    // below.
    EXPECT_EQ(whole[1], 0.01) << "a clean frame";
    EXPECT_GT(whole[2], 4.0) << "noise of about 9";
    const Clip wholeClip = readClip(dir.file("whole.y4m"));
    ASSERT_EQ(wholeClip.frames.size(), 3u);
    EXPECT_EQ(wholeClip.frames[0].picture.samples, readClip(dir.file("in.y4m")).frames[0].picture.samples);

    // No --threshold here: the samples must equal those of the explicit auto run, so the default
    // chooses the same way. expectSuccess also requires it to do so without the report line.
    expectSuccess(runHushlet(dir, {"--frames", "2:", dir.file("in.y4m"), dir.file("last.y4m")}));
    EXPECT_EQ(readClip(dir.file("last.y4m")).frames.at(0).picture.samples, wholeClip.frames[2].picture.samples);

    const std::vector<double> doubled = autoThresholdsOf(
        runHushlet(dir, {"--threshold", "auto:2", "--frames", "1:", dir.file("in.y4m"), dir.file("out.y4m")}),
        "auto:2");
    EXPECT_GT(doubled[1], 1.5 * whole[2] / 2) << "twice the noisy frames' thresholds";
}

TEST(ToolRun, FramesPastTheEndOfTheClipAreAWarningOrAFailureWhenTheRangeStartsThere) {
    TempDir dir;
    const std::string in = dir.file("in.y4m");
    writeFile(in, makeClip("YUV4MPEG2 W32 H16 F25:1 C420jpeg", std::vector<std::string>(7, "")));
    // --count-frames takes an input and no output, and prints the bare number on standard output.
    const ToolRun count = runHushlet(dir, {"--count-frames", in});
    EXPECT_EQ(count.status, 0) << count.err;
    EXPECT_EQ(count.out, "7\n");
    writeFile(dir.file("in.png"), toString(encodePng(makeStill(1, 8, 8, 8))));
    EXPECT_EQ(runHushlet(dir, {"--count-frames", dir.file("in.png")}).out, "1\n") << "a picture is one frame";
    // The failing runs further down compare the directory's entries with in.y4m alone, so the
    // picture has to go.
    std::remove(dir.file("in.png").c_str());

    // Frames 4, 5 and 6 exist, so the run succeeds with three frames and a warning on standard
    // error.
    const ToolRun past = runHushlet(dir, {"--frames", "4:10", in, dir.file("out.y4m")});
    EXPECT_EQ(past.status, 0);
    EXPECT_EQ(past.err, "hushlet: warning: --frames 4:10 runs past the end of " + in + ", which has 7 frames\n");
    EXPECT_EQ(readClip(dir.file("out.y4m")).frames.size(), 3u);
    // The edges that must stay silent: an end equal to the count of frames, a last frame on its
    // own, and the empty range 3:3, whose start still lies inside the clip.
    for (const char* within : {"0:7", "5:", "6:7", "3:3"})
        expectSuccess(runHushlet(dir, {"--frames", within, in, dir.file("out.y4m")}));

    // The frames are numbered 0 to 6, so a start of 7 is already outside. The last case makes sure
    // that the automatic threshold adds no report of its own when no frame was filtered.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--frames", "7:"}, {"--frames", "9:12"}, {"--threshold", "auto", "--frames", "9:"}}) {
        // Clears the output of the runs above, which would otherwise be taken for one left by this
        // run.
        std::remove(dir.file("out.y4m").c_str());
        std::vector<std::string> args = options;
        args.insert(args.end(), {in, dir.file("out.y4m")});
        const ToolRun outside = runHushlet(dir, args);
        EXPECT_EQ(outside.status, 1);
        // The range is the last word in each of these lists, which lets the expected message be
        // built from it.
        const std::string range = options[options.size() - 1];
        EXPECT_EQ(outside.err,
                  "hushlet: " + in + ": --frames " + range + " starts past the end of the clip, which has 7 frames\n");
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.y4m"}) << "no output under the name asked for";
    }
}

TEST(ToolRun, TheClipAndPictureAtThePixelBudgetAreDenoised) {
    TempDir dir;
    writeFile(dir.file("in.y4m"), makeClip("YUV4MPEG2 W32 H16 F25:1 C420jpeg", {""}));
    // 32 by 16 is exactly 512 pixels: the budget is inclusive and leaves chroma out. The failure
    // cases below refuse the same size at 511.
    expectSuccess(runHushlet(dir, {"--max-pixels", "512", dir.file("in.y4m"), dir.file("out.y4m")}));
    writeFile(dir.file("in.png"), toString(encodePng(makeStill(3, 8, 16, 8))));
    // 16 by 8 is 128 pixels although RGB makes 384 samples of them, so the budget counts pixels
    // and not channels.
    expectSuccess(runHushlet(dir, {"--max-pixels", "128", dir.file("in.png"), dir.file("out.png")}));
}

// Frames larger than the input's buffer: a file is read by position, by four
// reading threads at eight workers, a pipe in turn.
TEST(ToolRun, ReadsAndWritesPipesWithThePluginBesideIt) {
    TempDir dir;
    writeFile(dir.file("in.y4m"), makeClip("YUV4MPEG2 W192 H160 F25:1 C444", {"", " Ib", "", " XA=1", "", "", ""}));
    // The later -j 8 takes the place of runHushlet's 3. A frame here is 192 * 160 * 3 = 92160
    // bytes of samples.
    expectSuccess(runHushlet(dir, {"-j", "8", dir.file("in.y4m"), dir.file("out.y4m")}));
    // No --plugin: the library built beside the tool.
    const ToolRun piped = runProgram(HUSHLET_TOOL_PATH, {"-", "-"}, dir, dir.file("in.y4m"));
    expectSuccess(piped);
    // File and pipe are read in different ways and run with different thread settings, and the
    // bytes must agree even so, frame parameters included.
    EXPECT_EQ(piped.out, readFile(dir.file("out.y4m")));
}


TEST(ToolRun, DenoisesPicturesInTheirOwnDepthAndFamilyLeavingAlpha) {
    TempDir dir;
    // Two channels are gray with alpha and four are RGB with alpha; one and three have none, and
    // then both alpha buffers must be empty.
    for (const int channels : {1, 2, 3, 4}) {
        for (const int bits : {8, 16}) {
            const std::string what = std::to_string(channels) + " channels, " + std::to_string(bits) + " bits";
            const StillImage in = makeStill(channels, bits, 40, 24);
            const std::vector<uint8_t> png = encodePng(in);
            writeFile(dir.file("in.png"), toString(png));
            expectSuccess(runHushlet(dir, {"--threshold", "8", dir.file("in.png"), dir.file("out.png")}));
            const std::string written = readFile(dir.file("out.png"));
            const StillImage out =
                readPng({reinterpret_cast<const uint8_t*>(written.data()), written.size()}, "out.png");
            EXPECT_EQ(out.picture.format, in.picture.format) << what;
            EXPECT_EQ(out.alpha, in.alpha) << what;
            // Alpha is kept apart from the planes, so countPlanes gives 1 or 3 here and the check
            // for a visible change does not touch it.
            for (int plane = 0; plane < countPlanes(in.picture.format); ++plane)
                expectCloseButChanged(planeOf(in.picture, plane), planeOf(out.picture, plane), bits,
                                      what + " plane " + std::to_string(plane));
        }
    }
}

TEST(ToolRun, DenoisesJpegIntoPng) {
    TempDir dir;
    for (const int channels : {1, 3}) {
        writeFile(dir.file("in.jpg"), toString(encodeJpeg(makeStill(channels, 8, 32, 16))));
        expectSuccess(runHushlet(dir, {dir.file("in.jpg"), dir.file("out.png")}));
        const std::string jpeg = readFile(dir.file("in.jpg"));
        // The JPEG is decoded again to learn its format, which the PNG must keep: gray stays gray
        // and colour stays colour.
        const StillImage decoded = readJpeg({reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size()}, "in.jpg");
        const std::string written = readFile(dir.file("out.png"));
        const StillImage out = readPng({reinterpret_cast<const uint8_t*>(written.data()), written.size()}, "out.png");
        EXPECT_EQ(out.picture.format, decoded.picture.format);
        EXPECT_EQ(out.picture.width, 32);
        EXPECT_TRUE(out.alpha.empty());
    }
}

std::vector<uint8_t> bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

// A JPEG starts with the marker FF D8, followed by the FF that opens the next marker. A PNG starts
// with another byte, so three bytes tell them apart.
bool isJpeg(const std::string& file) {
    return file.starts_with("\xff\xd8\xff");
}

TEST(ToolRun, WritesJpegWhenTheNameSaysSoOrFormatAsksAndPngOtherwise) {
    TempDir dir;
    const StillImage in = makeStill(3, 8, 40, 24);
    writeFile(dir.file("in.png"), toString(encodePng(in)));
    // With no --format the name decides, whatever the case of its letters, and a name that says
    // neither JPEG nor PNG gets PNG, as does standard output. --format wins over the name. The
    // qualities 90 and 89 sit on either side of the step at which chroma drops to half resolution;
    // without --quality it stays full.
    const struct {
        std::vector<std::string> options;
        std::string output;  // "-": standard output
        bool jpeg;
        bool fullChroma;
    } cases[] = {
        {{}, "out.jpg", true, true},
        {{}, "OUT.JPEG", true, true},
        {{"--quality", "90"}, "out.jpeg", true, true},
        {{"--quality", "89"}, "out.jpg", true, false},
        {{}, "out.png", false, false},
        {{}, "out.y4m", false, false},
        {{"--format", "png"}, "out.jpg", false, false},
        {{"--format", "jpeg"}, "out.png", true, true},
        {{}, "-", false, false},
        {{"--format", "jpeg"}, "-", true, true},
    };
    for (const auto& c : cases) {
        // Options are either empty or one name with its value, so reading index 1 is fine once
        // index 0 is known to exist.
        const std::string what = c.output + (c.options.empty() ? "" : " " + c.options[0] + " " + c.options[1]);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--threshold", "8", dir.file("in.png"), c.output == "-" ? "-" : dir.file(c.output)});
        const ToolRun run = runHushlet(dir, args);
        EXPECT_EQ(run.status, 0) << what << ": " << run.err;
        const std::string written = c.output == "-" ? run.out : readFile(dir.file(c.output));
        // Names come up more than once in the table. Removing the file makes sure that the next
        // case reads its own output; for standard output there is nothing to remove.
        std::remove(dir.file(c.output).c_str());
        // Fatal, because the next line picks the decoder by the expected kind and would be handed
        // the wrong format.
        ASSERT_EQ(isJpeg(written), c.jpeg) << what;
        const StillImage out = c.jpeg ? readJpeg(bytesOf(written), what) : readPng(bytesOf(written), what);
        EXPECT_EQ(out.picture.format, in.picture.format) << what;
        // JPEG's own loss on noise this fine is larger than denoising's; the JPEG
        // writer's fidelity is the media tests'.
        for (int plane = 0; plane < 3 && !c.jpeg; ++plane)
            expectCloseButChanged(planeOf(in.picture, plane), planeOf(out.picture, plane), 8, what);
        if (c.jpeg) {
            // The six numbers are a horizontal and a vertical factor for each component. Ones
            // throughout mean full chroma; 2, 2 for the first means that the other two have half
            // its width and height.
            EXPECT_EQ(readJpegFacts(bytesOf(written)).samplingFactors,
                      (c.fullChroma ? std::vector<int>{1, 1, 1, 1, 1, 1} : std::vector<int>{2, 2, 1, 1, 1, 1}))
                << what;
        }
    }
}

TEST(ToolRun, CarriesAPhotographsProfileExifXmpAndPngChunksToTheOutputAndSaysWhatItCannot) {
    TempDir dir;
    PngMetadata metadata;
    metadata.iccName = "camera";
    metadata.iccProfile = makeIccProfile("RGB ", 5000, 1);
    metadata.exif = makeExif(1000, 2);
    metadata.gamma = 45455;
    metadata.density = std::vector<png_uint_32>{2835, 2835, PNG_RESOLUTION_METER};
    metadata.texts = {{PNG_TEXT_COMPRESSION_zTXt, "Description", "a harbour", "", ""}};
    // Text placed after the pixels is kept apart from the texts before them, so the comparison
    // further down also covers chunks that follow the image data.
    metadata.textsAfterPixels = {{PNG_ITXT_COMPRESSION_NONE, "Author", "Zo\xc3\xab", "fr", "Auteur"}};
    const StillImage picture = makeStill(3, 8, 40, 24);
    // The picture goes in with chunks of its own choosing, so it is built as a raw PNG; encodePng
    // is given nothing but a StillImage.
    RawPng raw = rawPng(40, 24, 8, PNG_COLOR_TYPE_RGB, joinChannels(picture));
    raw.metadata = metadata;
    writeFile(dir.file("in.png"), encodeRawPng(raw));
    expectSuccess(runHushlet(dir, {dir.file("in.png"), dir.file("out.png")}));
    EXPECT_EQ(readPngMetadata(readFile(dir.file("out.png"))), metadata);

    const ToolRun toJpeg = runHushlet(dir, {dir.file("in.png"), dir.file("out.jpg")});
    EXPECT_EQ(toJpeg.status, 0);
    // Losing chunks is a warning, not a failure: the status stays 0. The list names what is
    // dropped, and the profile and the Exif data are not in it, as the next checks find both in
    // the JPEG.
    EXPECT_EQ(toJpeg.err, "hushlet: warning: a JPEG has no place for the PNG chunks gAMA, pHYs, zTXt, iTXt of " +
                              dir.file("in.png") + "; " + dir.file("out.jpg") + " goes without them\n");
    const JpegFacts fromPng = readJpegFacts(bytesOf(readFile(dir.file("out.jpg"))));
    EXPECT_EQ(fromPng.iccProfile, metadata.iccProfile);
    EXPECT_EQ(fromPng.exif, metadata.exif);

    const std::vector<uint8_t> profile = makeIccProfile("RGB ", 100000, 3);
    const std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    writeFile(dir.file("in.jpg"),
              toString(encodeJpeg(picture, {.iccProfile = profile,
                                            .exif = metadata.exif,
                                            .xmp = {xmp.begin(), xmp.end()},
                                            .comment = "a harbour"})));
    // The comment is dropped even on the way from JPEG to JPEG, so both outputs give the same
    // warning.
    for (const char* out : {"out.jpg", "out.png"}) {
        const ToolRun run = runHushlet(dir, {dir.file("in.jpg"), dir.file(out)});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "hushlet: warning: the comments (COM) of " + dir.file("in.jpg") + " are not carried to " +
                               dir.file(out) + "\n");
    }
    const JpegFacts fromJpeg = readJpegFacts(bytesOf(readFile(dir.file("out.jpg"))));
    EXPECT_EQ(fromJpeg.iccProfile, profile);
    EXPECT_EQ(fromJpeg.exif, metadata.exif);
    EXPECT_EQ(fromJpeg.xmp, bytesOf(xmp));
    const PngMetadata png = readPngMetadata(readFile(dir.file("out.png")));
    EXPECT_EQ(png.iccProfile, profile);
    EXPECT_EQ(png.exif, metadata.exif);
    // PNG keeps XMP as an iTXt chunk under this fixed keyword. The whole list is compared, so the
    // JPEG's comment must not turn up as a second text.
    EXPECT_EQ(png.texts, (std::vector<PngText>{{PNG_ITXT_COMPRESSION_NONE, "XML:com.adobe.xmp", xmp, "", ""}}));
}

// One run that must fail. In the table status 2 goes with options, or a combination of input and
// options, that cannot be carried out, and status 1 with an input or plugin that cannot be read or
// loaded.
struct FailureCase {
    std::string what;
    std::vector<std::string> options;
    std::string input;  // written to in.y4m
    int status;
    std::string message;  // the start of standard error; @IN@ and @OUT@ stand for the paths
};

TEST(ToolRun, FailsWithOneClearLineAndLeavesNoOutput) {
    const std::string clip = makeClip("YUV4MPEG2 W32 H16 F25:1 C420jpeg", {"", "", ""});
    // The 6 bytes are the line FRAME with its newline. With 768 bytes of samples a frame takes
    // 774, which holds only because these frames have no parameters.
    const size_t frameBytes = 6 + 32 * 16 * 3 / 2;
    const size_t headerBytes = clip.find('\n') + 1;
    // Byte offsets count from the start of the input. C444alpha is at 18, after 10 bytes for the
    // magic and its space and 4 each for the width and the height. A clip cut by 100 bytes is
    // reported at the place where it ends, with 774 - 6 - 100 = 668 of 768 bytes in its last
    // frame. With the range 3: the same cut must be reported in place of a range past the end.
    const FailureCase cases[] = {
        {"bad option", {"--threshold", "x"}, clip, 2,
         "hushlet: --threshold: 'x' is neither a finite number nor auto or auto:K (see --help)\n"},
        {"auto scale", {"--threshold", "auto:0"}, clip, 2,
         "hushlet: --threshold: the scale K of 'auto:0' must be greater than 0 (see --help)\n"},
        {"auto refused", {"--threshold", "auto", "--planes", "0,3"}, clip, 2, "HushletTI: plane index out of range\n"},
        {"unknown option", {"--strength", "3"}, clip, 2, "hushlet: unknown option --strength (see --help)\n"},
        {"threshold", {"--threshold", "0"}, clip, 2, "HushletTI: threshold must be greater than 0.0\n"},
        {"method", {"--method", "3"}, clip, 2, "HushletTI: method must be set to 0, 1 or 2\n"},
        {"nsteps", {"--nsteps", "0"}, clip, 2, "HushletTI: nsteps must be greater than or equal to 1\n"},
        {"percent", {"--percent", "100.5"}, clip, 2, "HushletTI: percent must be between 0.0 and 100.0 (inclusive)\n"},
        {"plane index", {"--planes", "0,3"}, clip, 2, "HushletTI: plane index out of range\n"},
        {"plane twice", {"--planes", "1,1"}, clip, 2, "HushletTI: plane specified twice\n"},
        {"shifts", {"--shifts", "9"}, clip, 2, "HushletTI: shifts must be between 1 and 8 (inclusive)\n"},
        {"small plane", {}, makeClip("YUV4MPEG2 W8 H8 C420jpeg", {""}), 2,
         "HushletTI: the plane's width must be greater than 4\n"},
        {"truncated", {}, clip.substr(0, clip.size() - 100), 1,
         "hushlet: @IN@, byte " + std::to_string(clip.size() - 100) +
             ": frame 2 is truncated: " + std::to_string(frameBytes - 6 - 100) + " of its 768 bytes of samples\n"},
        {"truncated before the range", {"--frames", "3:"}, clip.substr(0, clip.size() - 100), 1,
         "hushlet: @IN@, byte " + std::to_string(clip.size() - 100) +
             ": frame 2 is truncated: " + std::to_string(frameBytes - 6 - 100) + " of its 768 bytes of samples\n"},
        {"bad frame line", {}, clip.substr(0, headerBytes + frameBytes) + "FRAMES\n", 1,
         "hushlet: @IN@, byte " + std::to_string(headerBytes + frameBytes) + ": frame 1: expected a FRAME line\n"},
        {"colour tag", {}, "YUV4MPEG2 W32 H16 C444alpha\nFRAME\n", 1,
         "hushlet: @IN@, byte 18: unsupported colour tag C444alpha\n"},
        {"odd width", {}, "YUV4MPEG2 W33 H16 C420jpeg\n", 1,
         "hushlet: @IN@: a width of 33 is not a whole number of chroma samples (a multiple of 2)\n"},
        {"not a picture", {}, "GIF89a", 1, "hushlet: @IN@: neither a YUV4MPEG2 stream nor a PNG or JPEG picture\n"},
        {"empty", {}, "", 1, "hushlet: @IN@: empty input\n"},
        {"frames of a picture", {"--frames", "1:"}, toString(encodePng(makeStill(1, 8, 8, 8))), 2,
         "hushlet: --frames: a picture has only frame 0\n"},
        {"truncated picture", {}, toString(encodePng(makeStill(3, 8, 64, 64))).substr(0, 300), 1, "hushlet: @IN@, byte "},
        {"quality of a PNG", {"--quality", "80"}, toString(encodePng(makeStill(3, 8, 8, 8))), 2,
         "hushlet: --quality: @OUT@ is written as PNG, which is lossless\n"},
        {"format of a clip", {"--format", "jpeg"}, clip, 2,
         "hushlet: --format and --quality apply to pictures; a clip is written as YUV4MPEG2\n"},
        {"alpha into JPEG", {"--format", "jpeg"}, toString(encodePng(makeStill(4, 8, 8, 8))), 2,
         "hushlet: @IN@ has an alpha channel, which a JPEG cannot hold; write @OUT@ as PNG\n"},
        {"clip over the budget", {"--max-pixels", "511"}, clip, 1,
         "hushlet: @IN@: the header declares 32x16 = 512 pixels, more than --max-pixels 511\n"},
        {"picture over the budget", {"--max-pixels", "63"}, toString(encodePng(makeStill(1, 8, 8, 8))), 1,
         "hushlet: @IN@: the header declares 8x8 = 64 pixels, more than --max-pixels 63\n"},
        {"JPEG over the budget", {"--max-pixels", "63"}, toString(encodeJpeg(makeStill(1, 8, 8, 8))), 1,
         "hushlet: @IN@: the header declares 8x8 = 64 pixels, more than --max-pixels 63\n"},
        {"missing plugin", {"--plugin", "/nonexistent/libhushlet.so"}, clip, 1,
         "hushlet: cannot load the filter from /nonexistent/libhushlet.so: "},
    };
    TempDir dir;
    const std::string in = dir.file("in.y4m");
    for (const FailureCase& c : cases) {
        // Pictures are written under the name in.y4m too, so the kind of input has to be told from
        // its content.
        writeFile(in, c.input);
        std::vector<std::string> args = c.options;
        args.push_back(in);
        args.push_back(dir.file("out.y4m"));
        const ToolRun run = runHushlet(dir, args);
        EXPECT_EQ(run.status, c.status) << c.what << ": " << run.err;
        std::string expected = c.message;
        // Replaces the first occurrence only, which is enough as no message in the table has a
        // placeholder twice.
        if (const size_t at = expected.find("@IN@"); at != std::string::npos)
            expected.replace(at, 4, in);
        if (const size_t at = expected.find("@OUT@"); at != std::string::npos)
            expected.replace(at, 5, dir.file("out.y4m"));
        // Compares the start alone: some messages go on with details that the table leaves open,
        // such as the loader's reason for a missing plugin.
        EXPECT_EQ(run.err.substr(0, expected.size()), expected) << c.what;
        // The prefix would not notice a second line, so the newlines are counted: one message,
        // ended properly, and no more.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << ": " << run.err;
        // Covers temporary files as well as out.y4m. It works because runCommand has removed its
        // own .stdout and .stderr by then.
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.y4m"}) << c.what << ": output left behind";
    }
}

TEST(ToolRun, ReportsAFailedWrite) {
    TempDir dir;
    writeFile(dir.file("in.y4m"), makeClip("YUV4MPEG2 W32 H16 F25:1 C420jpeg", {""}));
    // On Linux /dev/full can be opened, but each write to it fails for lack of space. So the error
    // arises while writing, not when the output is opened.
    const ToolRun run = runHushlet(dir, {dir.file("in.y4m"), "/dev/full"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "hushlet: cannot write /dev/full at byte 0: No space left on device\n");
}

// Standard error on a terminal, as a person running the tool has it.
std::string stderrOnTerminal(const std::vector<std::string>& args, const TempDir& dir) {
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return "";
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, dir.file(".stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Only standard error becomes the terminal. Standard input and output go elsewhere, so the
    // progress display has to depend on this stream.
    posix_spawn_file_actions_adddup2(&actions, slave, 2);
    posix_spawn_file_actions_addclose(&actions, master);
    std::vector<std::string> options = {"--plugin", HUSHLET_PLUGIN_PATH};
    options.insert(options.end(), args.begin(), args.end());
    std::vector<std::string> all = commandLine(HUSHLET_TOOL_PATH, options);
    pid_t pid = 0;
    EXPECT_TRUE(spawn(all, actions, pid));
    // The parent's copy of slave is closed next. While it stayed open, the terminal would still
    // have a user after the tool's exit, and the read loop would wait forever.
    posix_spawn_file_actions_destroy(&actions);
    ::close(slave);
    std::string seen;
    char buffer[4096];
    // Once the tool has exited and its side is closed, the read fails instead of blocking.
    for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;)
        seen.append(buffer, static_cast<size_t>(got));
    // The wait follows the reading: a tool that filled the terminal's buffer with nobody reading
    // could not finish, and both sides would hang.
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    std::remove(dir.file(".stdout").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
    return seen;
}

TEST(ToolRun, ShowsProgressOnlyOnATerminalAndNotWhenQuiet) {
    TempDir dir;
    writeFile(dir.file("in.y4m"), makeClip("YUV4MPEG2 W32 H16 F25:1 C420jpeg", {"", "", "", ""}));
    const std::string progress = stderrOnTerminal({dir.file("in.y4m"), dir.file("out.y4m")}, dir);
    // Searches for pieces of the text, as the speed between them differs from run to run. The
    // final state must show all four frames done and no time left.
    EXPECT_NE(progress.find("hushlet: 4/4 frames, "), std::string::npos) << progress;
    EXPECT_NE(progress.find(" fps, 0:00 left"), std::string::npos) << progress;
    EXPECT_EQ(stderrOnTerminal({"-q", dir.file("in.y4m"), dir.file("out.y4m")}, dir), "");
    // Not on a pipe either: the other tests see an empty standard error.
}

TEST(ToolRun, RemovesItsTemporaryFileWhenInterrupted) {
    TempDir dir;
    const std::string fifo = dir.file("in.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opened for writing (and reading, which does not block) before the tool opens
    // it, or both would wait for the other.
    const int writer = ::open(fifo.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child opens the FIFO for reading as its standard input; the writer held by the test lets
    // that open return at once.
    posix_spawn_file_actions_addopen(&actions, 0, fifo.c_str(), O_RDONLY, 0);
    std::vector<std::string> all = commandLine(HUSHLET_TOOL_PATH, {"--plugin", HUSHLET_PLUGIN_PATH, "-", dir.file("out.y4m")});
    pid_t pid = 0;
    ASSERT_TRUE(spawn(all, actions, pid));
    posix_spawn_file_actions_destroy(&actions);
    // One whole frame, then silence: the tool waits for the next with its
    // output half written.
    const std::string clip = makeClip("YUV4MPEG2 W32 H16 F25:1 C420jpeg", {""});
    // The clip is under a thousand bytes and fits a pipe's buffer, so this write does not wait for
    // the tool to read.
    ASSERT_EQ(::write(writer, clip.data(), clip.size()), static_cast<ssize_t>(clip.size()));
    // Written to: past the file's creation and the watch over it.
    const auto halfWritten = [&] {
        // The temporary file's name is not assumed: a file other than the FIFO counts once it has
        // bytes in it.
        for (const auto& entry : std::filesystem::directory_iterator(dir.file("")))
            if (entry.path().filename() != "in.fifo" && entry.file_size() > 0)
                return true;
        return false;
    };
    // Polls every 10 ms, for about 5 seconds at most, so a tool that writes nothing fails the test
    // and does not hang it.
    for (int wait = 0; wait < 500 && !halfWritten(); ++wait)
        ::usleep(10'000);
    EXPECT_TRUE(halfWritten()) << "no temporary output was written";
    ::kill(pid, SIGTERM);
    // The writer is closed only after this wait. Closing it earlier would end the input, and the
    // tool could finish normally before the signal took effect.
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(writer);
    // The tool must die of the signal itself, so that its parent sees an interruption; cleaning up
    // and then returning an exit code would fail here.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    // Neither the temporary file nor out.y4m may remain, as half a clip must not pass for a
    // result.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.fifo"});
}

TEST(ToolRun, AnswersHelpAndVersion) {
    TempDir dir;
    // Called without --plugin, input or output, since both answers must come without them.
    const ToolRun help = runProgram(HUSHLET_TOOL_PATH, {"--help"}, dir);
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the very start, so this checks the first line and
    // leaves the rest of the help open.
    EXPECT_EQ(help.out.rfind("Usage: hushlet [options] INPUT OUTPUT\n", 0), 0u);
    const ToolRun version = runProgram(HUSHLET_TOOL_PATH, {"--version"}, dir);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "hushlet " HUSHLET_VERSION "\n");
}

}  // namespace
}  // namespace hushlet::tool
