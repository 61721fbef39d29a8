/*
 * Checks reading and writing of YUV4MPEG2 streams, from single colour tags and header lines up to
 * whole clips copied through temporary files. The header tests call the parser on strings; the
 * reader and writer tests put bytes in a file or pipe, open them as a ByteInput, read the header
 * first and then take frames by rising index until a read returns false. Faults arrive as
 * exceptions whose text names the byte and, past the header, the frame, so many tests compare
 * exact offsets. The copying tests compare output with input byte for byte, which also covers
 * header fields the parser does not interpret.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <thread>

#include "byte_input.h"
#include "output_file.h"
#include "temp_dir.h"
#include "tool_errors.h"
#include "y4m_header.h"
#include "y4m_reader.h"
#include "y4m_writer.h"

namespace hushlet::tool {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

struct TagCase {
    const char* tag;
    // Family, bits per sample, then the chroma subsampling as powers of two, horizontal before
    // vertical: 4:1:1 is 2, 0 (a quarter of the width, full height) and 4:2:0 is 1, 1.
    PictureFormat format;
};

TEST(ToolY4mHeader, EveryColourTagNamesItsFormat) {
    const TagCase cases[] = {
        {"420jpeg", {ColorFamily::YUV, 8, 1, 1}},   {"420paldv", {ColorFamily::YUV, 8, 1, 1}},
        {"420mpeg2", {ColorFamily::YUV, 8, 1, 1}},  {"420", {ColorFamily::YUV, 8, 1, 1}},
        {"411", {ColorFamily::YUV, 8, 2, 0}},       {"422", {ColorFamily::YUV, 8, 1, 0}},
        {"444", {ColorFamily::YUV, 8, 0, 0}},       {"mono", {ColorFamily::GRAY, 8, 0, 0}},
        {"420p9", {ColorFamily::YUV, 9, 1, 1}},     {"420p10", {ColorFamily::YUV, 10, 1, 1}},
        {"420p16", {ColorFamily::YUV, 16, 1, 1}},   {"422p12", {ColorFamily::YUV, 12, 1, 0}},
        {"444p14", {ColorFamily::YUV, 14, 0, 0}},   {"444p16", {ColorFamily::YUV, 16, 0, 0}},
        {"mono9", {ColorFamily::GRAY, 9, 0, 0}},    {"mono16", {ColorFamily::GRAY, 16, 0, 0}},
    };
    for (const TagCase& c : cases) {
        PictureFormat format;
        EXPECT_TRUE(parseY4mColourTag(c.tag, format)) << c.tag;
        EXPECT_EQ(format, c.format) << c.tag;
    }
    // Near misses of the accepted tags: eight bits is written without a depth suffix, so 420p8 and
    // mono8 fail; a depth may not exceed 16, start with a zero or be left out; and 4:1:1 takes no
    // depth at all.
    for (const char* unsupported : {"444alpha", "420p8", "420p17", "420p09", "mono8", "422p", "411p10", "yuv420", ""}) {
        PictureFormat format;
        EXPECT_FALSE(parseY4mColourTag(unsupported, format)) << unsupported;
    }
}

TEST(ToolY4mHeader, ReadsWhatItNeedsAndKeepsTheLine) {
    // Holds fields the parser has to tolerate as well as those it uses: the X comment and the
    // unknown Z field must not stop it, and both must survive in header.line, which the writer
    // relies on to repeat a header.
    const std::string line = "YUV4MPEG2 W64 H48 F30000:1001 It A128:117 C422p10 XYSCSS=422P10 Zfuture";
    const Y4mHeader header = parseY4mHeader(line);
    EXPECT_EQ(header.line, line);
    EXPECT_EQ(header.width, 64);
    EXPECT_EQ(header.height, 48);
    EXPECT_EQ(header.format, (PictureFormat{ColorFamily::YUV, 10, 1, 0}));
    EXPECT_EQ(header.fpsNum, 30000);
    EXPECT_EQ(header.fpsDen, 1001);

    // A rate of 0:0 is accepted and kept as two zeros, so code that divides by fpsDen has to allow
    // for zero.
    const Y4mHeader plain = parseY4mHeader("YUV4MPEG2 W16 H8 F0:0");
    EXPECT_EQ(plain.format, (PictureFormat{ColorFamily::YUV, 8, 1, 1})) << "4:2:0 when there is no C field";
    EXPECT_EQ(plain.fpsNum, 0);
    EXPECT_EQ(plain.fpsDen, 0);
}

struct SyntaxCase {
    const char* line;
    // Counted in bytes from the start of the line to the start of the offending field, or to the
    // end of the line when a required field is absent.
    uint64_t offset;
    // Only a part of the expected text; the test searches for it within the whole message.
    const char* message;
};

TEST(ToolY4mHeader, RefusesMalformedHeadersSayingWhere) {
    // In "YUV4MPEG2 W16384 H16385" the W field starts at 10 and takes six characters, a blank
    // follows at 16, and so H is reported at 17; 16384 itself passes, which fixes the upper limit.
    // The twenty-digit width exceeds 64 bits and 4294967296 is 2 to the 32nd, so both check that a
    // number too large is refused instead of wrapping round to a valid one.
    const SyntaxCase cases[] = {
        {"YUV4MPEG W16 H16", 0, "not a YUV4MPEG2 stream"},
        {"YUV4MPEG2W16 H16", 9, "expected a blank"},
        {"YUV4MPEG2 W16  H16", 14, "empty header field"},
        {"YUV4MPEG2 W16 H16 ", 18, "empty header field"},
        {"YUV4MPEG2 W16 H16 W16", 18, "W given twice"},
        {"YUV4MPEG2 W0 H16", 10, "width '0'"},
        {"YUV4MPEG2 W-16 H16", 10, "width '-16'"},
        {"YUV4MPEG2 W16384 H16385", 17, "height '16385' is not a whole number from 1 to 16384"},
        {"YUV4MPEG2 W99999999999999999999 H16", 10, "width"},
        {"YUV4MPEG2 W+16 H16", 10, "width"},
        {"YUV4MPEG2 W16", 13, "no height"},
        {"YUV4MPEG2 H16", 13, "no width"},
        {"YUV4MPEG2 W16 H16 F30", 18, "frame rate '30'"},
        {"YUV4MPEG2 W16 H16 F30:4294967296", 18, "frame rate"},
        {"YUV4MPEG2 W16 H16 A1", 18, "pixel aspect"},
        {"YUV4MPEG2 W16 H16 Ix", 18, "interlacing 'x'"},
        {"YUV4MPEG2 W16 H16 C444alpha", 18, "unsupported colour tag C444alpha"},
    };
    for (const SyntaxCase& c : cases) {
        // Catches only Y4mSyntaxError, because the offset is a member of that type; another
        // exception type would leave the test body and fail the test.
        try {
            parseY4mHeader(c.line);
            ADD_FAILURE() << "accepted: " << c.line;
        } catch (const Y4mSyntaxError& error) {
            EXPECT_EQ(error.offset, c.offset) << c.line;
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.line << ": " << error.what();
        }
    }
}

// A 4:2:0 clip of 4 × 2: 8 luma, 2 + 2 chroma bytes a frame.
constexpr const char* SMALL_HEADER = "YUV4MPEG2 W4 H2 F25:1 C420jpeg\n";

// Reads a file to its end and returns the text of the first ToolError, or an empty string when the
// stream ends cleanly. The input is opened inside the try block, so faults in opening, in the
// header and in any frame are reported alike.
std::string readError(const std::string& path) {
    try {
        ByteInput input(path);
        const Y4mHeader header = readY4mHeader(input);
        Y4mFrame frame;
        for (int n = 0; readY4mFrame(input, header, n, frame); ++n) {
        }
    } catch (const ToolError& error) {
        return error.what();
    }
    return "";
}

TEST(ToolY4mReader, ReadsFramesWithTheirParameters) {
    TempDir dir;
    // Twelve bytes fill one frame of SMALL_HEADER: 4 × 2 luma samples and two chroma planes of 2 ×
    // 1.
    const std::string first(12, '\x10');
    const std::string second = "abcdefghijkl";
    writeFile(dir.file("in.y4m"), std::string(SMALL_HEADER) + "FRAME\n" + first + "FRAME Ib XA=1\n" + second);
    ByteInput input(dir.file("in.y4m"));
    const Y4mHeader header = readY4mHeader(input);
    Y4mFrame frame;
    ASSERT_TRUE(readY4mFrame(input, header, 0, frame));
    EXPECT_EQ(frame.parameters, "");
    EXPECT_EQ(std::string(frame.picture.samples.begin(), frame.picture.samples.end()), first);
    ASSERT_TRUE(readY4mFrame(input, header, 1, frame));
    // The parameters keep their leading blank, so a writer can put them straight after the word
    // FRAME. The same Y4mFrame served the frame before, so its old contents must be replaced, not
    // added to.
    EXPECT_EQ(frame.parameters, " Ib XA=1");
    EXPECT_EQ(std::string(frame.picture.samples.begin(), frame.picture.samples.end()), second);
    EXPECT_EQ(frame.picture.width, 4);
    EXPECT_EQ(frame.picture.height, 2);
    EXPECT_FALSE(readY4mFrame(input, header, 2, frame));
}

TEST(ToolY4mReader, NamesTheFrameAndByteOfEveryFault) {
    TempDir dir;
    const std::string header = SMALL_HEADER;  // 31 bytes
    // A whole frame is 6 + 12 = 18 bytes, which puts frame 1 at byte 31 + 18 = 49. A wrong FRAME
    // line is reported there, at its start; an input that ends early is reported where it ends, as
    // in 49 + 3 = 52 within the line and 49 + 6 + 3 = 58 within the samples.
    const std::string frame = "FRAME\n" + std::string(12, 'x');
    const struct {
        std::string bytes;
        const char* message;
    } cases[] = {
        {"", "in.y4m, byte 0: empty input"},
        {"YUV4MPEG2 W4 H2", "in.y4m, byte 15: the input ends inside the stream header"},
        {"YUV4MPEG2 W4 H2 X" + std::string(5000, 'a') + "\n", "no end to the stream header within 4096 bytes"},
        {"YUV4MPEG2 W4 H2 C444alpha\n", "in.y4m, byte 16: unsupported colour tag C444alpha"},
        {header + frame + "FRAMEX\n", "in.y4m, byte 49: frame 1: expected a FRAME line"},
        {header + frame + "JUNK\n", "in.y4m, byte 49: frame 1: expected a FRAME line"},
        {header + frame + "FRA", "in.y4m, byte 52: frame 1: the input ends inside the FRAME line"},
        {header + frame + "FRAME\n" + "abc", "in.y4m, byte 58: frame 1 is truncated: 3 of its 12 bytes of samples"},
        {"YUV4MPEG2 W16384 H16384 C444p16\nFRAME\nabc",
         "frame 0 is truncated: 3 of its 1610612736 bytes of samples"},
    };
    for (const auto& c : cases) {
        // The name stays in.y4m for each case because the expected messages contain it; matching a
        // part of the text leaves the temporary directory's path out of the comparison.
        writeFile(dir.file("in.y4m"), c.bytes);
        const std::string error = readError(dir.file("in.y4m"));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// Frames before a range are passed over: in a file by seeking, in a pipe by
// reading; either way a frame cut short is named as reading names it.
TEST(ToolY4mReader, SkipsFramesInAFileAndInAPipeAndNamesOneCutShort) {
    TempDir dir;
    // Frames larger than the input's buffer, so that a skip goes beyond it.
    const std::string header = "YUV4MPEG2 W512 H256 F25:1 C444\n";
    const size_t samples = 512 * 256 * 3;
    std::string clip = header;
    // The middle frame has a longer FRAME line than the others, so a skip must read each line to
    // find where the samples start and cannot step by a fixed size.
    for (char fill : {'a', 'b', 'c'})
        clip += std::string(fill == 'b' ? "FRAME Ib\n" : "FRAME\n") + std::string(samples, fill);
    writeFile(dir.file("in.y4m"), clip);
    const std::string fifo = dir.file("in.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for writing blocks until a reader opens it, and the clip is far larger than a
    // pipe holds by default, so the writing needs a thread of its own.
    std::thread writer([&] { writeFile(fifo, clip); });
    for (const std::string& path : {dir.file("in.y4m"), fifo}) {
        ByteInput input(path);
        const Y4mHeader parsed = readY4mHeader(input);
        EXPECT_TRUE(skipY4mFrame(input, parsed, 0));
        EXPECT_TRUE(skipY4mFrame(input, parsed, 1));
        Y4mFrame frame;
        ASSERT_TRUE(readY4mFrame(input, parsed, 2, frame)) << path;
        EXPECT_EQ(frame.picture.samples, std::vector<uint8_t>(samples, 'c')) << path;
        // The offset has to count skipped bytes like read ones, whether they were sought over or
        // consumed, or later messages would name the wrong byte.
        EXPECT_EQ(input.offset(), clip.size());
        EXPECT_FALSE(skipY4mFrame(input, parsed, 3));
    }
    writer.join();

    // Five samples are missing from frame 2. Seeking past the end of a file succeeds by itself, so
    // skipping must compare the frame with the file's length to notice.
    writeFile(dir.file("cut.y4m"), clip.substr(0, clip.size() - 5));
    ByteInput input(dir.file("cut.y4m"));
    const Y4mHeader parsed = readY4mHeader(input);
    skipY4mFrame(input, parsed, 0);
    skipY4mFrame(input, parsed, 1);
    try {
        skipY4mFrame(input, parsed, 2);
        ADD_FAILURE() << "a frame cut short was passed over";
    } catch (const ToolError& error) {
        EXPECT_EQ(std::string(error.what()), readError(dir.file("cut.y4m")));
    }
}

// Frames larger than the input's buffer go straight into padded rows and back out
// of them, leaving the padding alone; rows without padding move as one piece.
TEST(ToolY4mReader, ReadsIntoAndWritesFromPaddedRows) {
    // An odd padding leaves successive rows at unaligned addresses; zero makes the stride equal to
    // the row's length.
    for (const int pad : {13, 0}) {
        SCOPED_TRACE("padding " + std::to_string(pad));
        TempDir dir;
        constexpr int WIDTH = 300;
        constexpr int HEIGHT = 200;
        const std::string header = "YUV4MPEG2 W300 H200 F25:1 C420jpeg";
        std::string stream = header + "\n";
        // A fixed-seed generator whose unsigned arithmetic wraps at 32 bits. Its state runs on
        // from frame to frame, so the two frames differ and swapping them would show.
        uint32_t state = 12345;
        for (const char* parameters : {"", " Ib"}) {
            stream += std::string("FRAME") + parameters + "\n";
            for (int i = 0; i < WIDTH * HEIGHT * 3 / 2; ++i) {
                state = state * 1664525u + 1013904223u;
                stream += static_cast<char>(state >> 24);
            }
        }
        writeFile(dir.file("in.y4m"), stream);
        writeFile(dir.file("short.y4m"), stream.substr(0, stream.size() - 100));
        const PictureFormat format{ColorFamily::YUV, 8, 1, 1};
        std::vector<std::vector<uint8_t>> storage;
        std::vector<PlaneRows> planes;
        for (int plane = 0; plane < 3; ++plane) {
            const size_t rowBytes = planeRowBytes(format, WIDTH, plane);
            const int rows = planeHeight(format, HEIGHT, plane);
            // The fill value marks the padding, so a read that overruns a row is seen afterwards.
            // Growing storage moves the inner vectors but not their heap buffers, so the pointers
            // already put in planes stay valid.
            storage.emplace_back((rowBytes + pad) * static_cast<size_t>(rows), uint8_t{0xEE});
            planes.push_back({storage.back().data(), static_cast<std::ptrdiff_t>(rowBytes + pad), rowBytes, rows});
        }
        {
            ByteInput input(dir.file("in.y4m"));
            OutputFile output(dir.file("out.y4m"));
            writeY4mHeader(output, readY4mHeader(input));
            std::string parameters;
            for (int n = 0; readY4mFrameInto(input, n, parameters, planes); ++n)
                writeY4mFrame(output, parameters, readOnly(planes));
            output.commit();
        }
        EXPECT_EQ(readFile(dir.file("out.y4m")), stream);
        for (const PlaneRows& plane : planes)
            for (int y = 0; y < plane.rows; ++y)
                EXPECT_EQ(std::string(plane.row(y) + plane.rowBytes, plane.row(y) + plane.stride),
                          std::string(pad, '\xEE'));

        // Read by position: both FRAME lines first, then the samples they left, the
        // later frame's first, into rows of their own.
        {
            // Copying planes copies pointers into the first storage, so each plane is then pointed
            // at its own copy; otherwise both frames would land in the same rows.
            std::vector<std::vector<uint8_t>> secondStorage = storage;
            std::vector<PlaneRows> second = planes;
            for (size_t i = 0; i < second.size(); ++i)
                second[i].data = secondStorage[i].data();
            ByteInput input(dir.file("in.y4m"));
            const Y4mHeader streamHeader = readY4mHeader(input);
            std::string firstParameters, secondParameters;
            std::optional<ByteInput::RowsLeft> firstLeft, secondLeft;
            ASSERT_TRUE(readY4mFrameInto(input, 0, firstParameters, planes, &firstLeft));
            ASSERT_TRUE(readY4mFrameInto(input, 1, secondParameters, second, &secondLeft));
            ASSERT_TRUE(firstLeft && secondLeft) << "a regular file is read by position";
            // This call must leave secondLeft as it was, since it is dereferenced next. It is also
            // handed secondParameters, and the second frame is later written with a literal " Ib".
            EXPECT_FALSE(readY4mFrameInto(input, 2, secondParameters, second, &secondLeft)) << "the clean end";
            readY4mSamplesLeft(input, 1, second, *secondLeft);
            readY4mSamplesLeft(input, 0, planes, *firstLeft);
            OutputFile output(dir.file("by-position.y4m"));
            writeY4mHeader(output, streamHeader);
            writeY4mFrame(output, firstParameters, readOnly(planes));
            writeY4mFrame(output, " Ib", readOnly(second));
            output.commit();
        }
        EXPECT_EQ(readFile(dir.file("by-position.y4m")), stream);

        // A frame the file does not hold whole is read in turn, and named as cut short.
        for (const bool byPosition : {false, true}) {
            ByteInput input(dir.file("short.y4m"));
            readY4mHeader(input);
            std::string parameters;
            std::optional<ByteInput::RowsLeft> left;
            // Frame 0 is whole in the shortened file, so it must succeed in both modes; only by
            // position can samples be left over for a second call.
            EXPECT_TRUE(readY4mFrameInto(input, 0, parameters, planes, byPosition ? &left : nullptr));
            if (left)
                readY4mSamplesLeft(input, 0, planes, *left);
            try {
                readY4mFrameInto(input, 1, parameters, planes, byPosition ? &left : nullptr);
                ADD_FAILURE() << "no error";
            } catch (const ToolError& error) {
                // A frame is 300 × 200 luma bytes and half as many chroma bytes, 90000 in all, and
                // the cut takes the last 100. The error must come from this call, before any
                // samples are left for later, and name the end of the file.
                EXPECT_EQ(std::string(error.what()), "" + dir.file("short.y4m") + ", byte " +
                                                         std::to_string(stream.size() - 100) +
                                                         ": frame 1 is truncated: 89900 of its 90000 bytes of samples")
                    << byPosition;
            }
        }
    }
}

TEST(ToolY4mWriter, RepeatsTheStreamByteForByte) {
    TempDir dir;
    // A 2 × 2 picture at ten bits takes 4 × 2 = 8 bytes. In the second frame some byte pairs
    // exceed 1023 in either byte order, so samples must pass through without clamping or masking.
    const std::string stream = "YUV4MPEG2 W2 H2 F24000:1001 Im A0:0 Cmono10 XCOLORRANGE=FULL Qx\nFRAME\n" +
                               std::string(8, '\x03') + "FRAME Ixyz\n" + std::string("\x01\x02\x03\x04\x05\x06\x07\x08");
    writeFile(dir.file("in.y4m"), stream);
    {
        ByteInput input(dir.file("in.y4m"));
        OutputFile output(dir.file("out.y4m"));
        const Y4mHeader header = readY4mHeader(input);
        writeY4mHeader(output, header);
        Y4mFrame frame;
        for (int n = 0; readY4mFrame(input, header, n, frame); ++n)
            writeY4mFrame(output, frame.parameters, frame.picture);
        output.commit();
    }
    EXPECT_EQ(readFile(dir.file("out.y4m")), stream);
}

}  // namespace
}  // namespace hushlet::tool
