// Formats and frames: names and refusals, plane geometry with a large stride
// alignment, and the copying semantics of copyFrame and newVideoFrame2.
#include <cstring>

#include "host_test_support.h"

namespace hosttest {
namespace {

using namespace vs3;

// Compares only the visible bytes of each row, width times bytes per sample, and steps through
// each frame by its own stride, so differing padding or strides do not matter. The size is taken
// from plane pa alone, so plane pb must be at least as large and have samples of the same size.
bool planeEquals(const VSAPI* api, const VSFrameRef* a, int pa, const VSFrameRef* b, int pb) {
    int rowBytes = api->getFrameWidth(a, pa) * api->getFrameFormat(a)->bytesPerSample;
    for (int y = 0; y < api->getFrameHeight(a, pa); ++y)
        if (std::memcmp(api->getReadPtr(a, pa) + y * api->getStride(a, pa),
                        api->getReadPtr(b, pb) + y * api->getStride(b, pb), static_cast<size_t>(rowBytes)) != 0)
            return false;
    return true;
}

// Looks at visible bytes only, like planeEquals, so guard bytes in the row padding do not count
// against the plane.
bool planeHolds(const VSAPI* api, const VSFrameRef* f, int p, uint8_t byte) {
    int rowBytes = api->getFrameWidth(f, p) * api->getFrameFormat(f)->bytesPerSample;
    for (int y = 0; y < api->getFrameHeight(f, p); ++y)
        for (int b = 0; b < rowBytes; ++b)
            if (api->getReadPtr(f, p)[y * api->getStride(f, p) + b] != byte) return false;
    return true;
}

using FrameTest = HostTest;

TEST_F(FrameTest, RegisterFormatNamesFormatsAndRefusesImpossibleOnes) {
    // In a refused row bytes and planes stay 0 and are not looked at.
    struct Case {
        int family, sampleType, bits, ssW, ssH;
        const char* name;  // null: refused
        int bytes, planes;
    };
    // Samples take whole containers, so 10 bits need 2 bytes. The subsampling values are powers of
    // two: 1,1 halves both directions for 420 and 1,0 only the width for 422. Each refused row
    // breaks one rule: subsampled RGB or gray, an 8-bit float, 7 or 33 integer bits, a subsampling
    // of 5, the compat family, or a sample type that is neither integer nor float.
    const Case cases[] = {
        {cmGray, stInteger, 8, 0, 0, "Gray8", 1, 1},   {cmGray, stInteger, 16, 0, 0, "Gray16", 2, 1},
        {cmGray, stFloat, 32, 0, 0, "GrayS", 4, 1},    {cmGray, stFloat, 16, 0, 0, "GrayH", 2, 1},
        {cmYUV, stInteger, 8, 1, 1, "YUV420P8", 1, 3}, {cmYUV, stInteger, 10, 1, 1, "YUV420P10", 2, 3},
        {cmYUV, stInteger, 8, 1, 0, "YUV422P8", 1, 3}, {cmYUV, stInteger, 12, 0, 0, "YUV444P12", 2, 3},
        {cmYUV, stInteger, 8, 2, 2, "YUV410P8", 1, 3}, {cmYUV, stFloat, 32, 0, 0, "YUV444PS", 4, 3},
        {cmRGB, stInteger, 8, 0, 0, "RGB24", 1, 3},    {cmRGB, stInteger, 16, 0, 0, "RGB48", 2, 3},
        {cmRGB, stFloat, 32, 0, 0, "RGBS", 4, 3},      {cmGray, stInteger, 32, 0, 0, "Gray32", 4, 1},
        {cmRGB, stInteger, 8, 1, 1, nullptr, 0, 0},    {cmGray, stInteger, 8, 0, 1, nullptr, 0, 0},
        {cmYUV, stFloat, 8, 0, 0, nullptr, 0, 0},      {cmYUV, stInteger, 7, 0, 0, nullptr, 0, 0},
        {cmYUV, stInteger, 33, 0, 0, nullptr, 0, 0},   {cmYUV, stInteger, 8, 5, 0, nullptr, 0, 0},
        {cmCompat, stInteger, 8, 0, 0, nullptr, 0, 0}, {cmYUV, 2, 8, 0, 0, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        const VSFormat* f = format(c.family, c.sampleType, c.bits, c.ssW, c.ssH);
        if (!c.name) {
            EXPECT_EQ(f, nullptr) << c.family << "/" << c.bits << "/" << c.ssW << c.ssH;
            continue;
        }
        // An assertion rather than an expectation, since the checks after it read through f.
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_STREQ(f->name, c.name);
        EXPECT_EQ(f->bytesPerSample, c.bytes) << c.name;
        EXPECT_EQ(f->numPlanes, c.planes) << c.name;
        EXPECT_EQ(f->colorFamily, c.family) << c.name;
        // Registering the same format again must give the same pointer, because a format is known
        // by its address: MisuseIsFatal shows that an equal copy is refused.
        EXPECT_EQ(format(c.family, c.sampleType, c.bits, c.ssW, c.ssH), f) << "stable pointer for " << c.name;
    }
}

TEST_F(FrameTest, PlanesAreAlignedAndRowsPaddedToTheStrideAlignment) {
    ehost::CoreOptions options;
    options.strideAlignment = 256;
    startCore(options);
    // Asked for after startCore, so that the format comes from the core the frames are made on.
    const VSFormat* yuv = format(cmYUV, stInteger, 10, 1, 1);
    VSFrameRef* a = api->newVideoFrame(yuv, 102, 50, nullptr, core);
    VSFrameRef* b = api->newVideoFrame(yuv, 102, 50, nullptr, core);
    EXPECT_EQ(api->getFrameWidth(a, 0), 102);
    EXPECT_EQ(api->getFrameHeight(a, 0), 50);
    // 4:2:0 halves both directions for the chroma planes: 102 becomes 51 and 50 becomes 25.
    EXPECT_EQ(api->getFrameWidth(a, 1), 51);
    EXPECT_EQ(api->getFrameHeight(a, 2), 25);
    EXPECT_EQ(api->getStride(a, 0), 256);  // 204 bytes of samples
    EXPECT_EQ(api->getStride(a, 1), 256);  // 102 bytes
    for (int p = 0; p < 3; ++p) {
        // Only 64-byte alignment is asked of the start of a plane, less than the 256 its stride is
        // rounded up to.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(api->getReadPtr(a, p)) % 64, 0u) << p;
        // Frames of one format and size must agree on their strides.
        EXPECT_EQ(api->getStride(a, p), api->getStride(b, p));
        // The byte just before the first sample already belongs to the guard, so a write that
        // starts too early can be noticed.
        EXPECT_EQ(api->getReadPtr(a, p)[-1], ehost::GUARD_BYTE);
        // Samples of 10 bits take 2 bytes, so this is byte 204 of the luma row and byte 102 of a
        // chroma row: the first one past the visible bytes, still inside the 256-byte stride.
        EXPECT_EQ(api->getReadPtr(a, p)[api->getFrameWidth(a, p) * 2], ehost::GUARD_BYTE) << "row padding";
        EXPECT_TRUE(planeHolds(api, a, p, ehost::UNWRITTEN_BYTE)) << p;
    }
    api->freeFrame(a);
    api->freeFrame(b);
}

// What the tool runs with: freed planes serve the next frames of their size, and
// without the checks a stray write goes unreported, as in a real host.
TEST_F(FrameTest, ReusedFrameMemoryServesFramesOfTheSameSizeOnly) {
    struct Case {
        int width, height;
        // The whole report expected when frames are checked. With 8-bit samples the byte offset
        // equals the width: bytes 0 to 39 are visible in a 40-wide row, so byte 40 is the first
        // outside it.
        const char* violation;
    };
    // The larger luma plane is about a large page, which its kept block is given.
    const Case cases[] = {
        {40, 32,
         "guard violation: YUV420P8 40x32 frame made by the client, plane 0: written outside its rows (byte 40 of "
         "row 0, past its 40 visible bytes)\n"},
        {1912, 1080,
         "guard violation: YUV420P8 1912x1080 frame made by the client, plane 0: written outside its rows (byte "
         "1912 of row 0, past its 1912 visible bytes)\n"},
    };
    for (const Case& size : cases) {
        for (const bool checked : {true, false}) {
            ehost::CoreOptions options;
            options.reuseFrameMemory = true;
            options.checkFrames = checked;
            startCore(options);
            const VSFormat* yuv = format(cmYUV, stInteger, 8, 1, 1);
            VSFrameRef* first = api->newVideoFrame(yuv, size.width, size.height, nullptr, core);
            // These addresses are noted before the frame is freed and afterwards only compared,
            // never read through.
            const uint8_t* luma = api->getReadPtr(first, 0);
            const uint8_t* chroma = api->getReadPtr(first, 1);
            api->getWritePtr(first, 0)[size.width] = 0;  // into the row padding
            api->freeFrame(first);
            // The taller frame is asked for first, while the freed planes are still there to be
            // taken. In the other order the frame of the same size would already have them, and
            // the check that the taller one gets other memory would prove little.
            VSFrameRef* other = api->newVideoFrame(yuv, size.width, size.height + 16, nullptr, core);
            VSFrameRef* same = api->newVideoFrame(yuv, size.width, size.height, nullptr, core);
            EXPECT_NE(api->getReadPtr(other, 0), luma) << checked;
            EXPECT_EQ(api->getReadPtr(same, 0), luma) << checked;
            // Both chroma planes have the same size, 20x16 for a 40x32 frame, so the freed block
            // may come back as either of them.
            EXPECT_TRUE(api->getReadPtr(same, 1) == chroma || api->getReadPtr(same, 2) == chroma) << checked;
            if (checked) {
                // With the checks on, reused memory must look like a new frame again, including
                // the padding byte that was overwritten with 0. Left as it was, that byte would
                // make the second frame look guilty of the first one's write.
                EXPECT_TRUE(planeHolds(api, same, 0, ehost::UNWRITTEN_BYTE));
                EXPECT_EQ(api->getReadPtr(same, 0)[size.width], ehost::GUARD_BYTE) << "guards filled again";
            }
            api->freeFrame(other);
            api->freeFrame(same);
            // Comparing the whole report shows that the stray write is reported once when checked
            // and not at all otherwise. All three frames are released by now, so none of them adds
            // to it.
            EXPECT_EQ(finishCore(), checked ? size.violation : "") << checked << " " << size.width;
        }
    }
}

TEST_F(FrameTest, CopyFrameCopiesPlanesAndPropertiesIntoAFrameOfItsOwn) {
    const VSFormat* yuv = format(cmYUV, stInteger, 8, 1, 1);
    // The 3 selects the pattern and is also stored in the property "n", which is how the copy's
    // properties are recognised below.
    VSFrameRef* src = patternFrame(yuv, 40, 20, 3);
    api->propSetData(api->getFramePropsRW(src), "_Name", "x", -1, paReplace);
    VSFrameRef* copy = api->copyFrame(src, core);
    for (int p = 0; p < 3; ++p) EXPECT_TRUE(planeEquals(api, src, p, copy, p)) << p;
    int err;
    EXPECT_EQ(api->propGetInt(api->getFramePropsRO(copy), "n", 0, &err), 3);
    EXPECT_STREQ(api->propGetData(api->getFramePropsRO(copy), "_Name", 0, &err), "x");
    // Flipping all bits changes the byte whatever the pattern put there, so the planes must differ
    // afterwards unless the two frames share memory.
    api->getWritePtr(copy, 0)[0] ^= 0xff;
    api->propSetInt(api->getFramePropsRW(copy), "n", 9, paReplace);
    EXPECT_FALSE(planeEquals(api, src, 0, copy, 0));
    // The copy's "n" was set to 9; the source still has 3 only if the properties are separate as
    // well.
    EXPECT_EQ(api->propGetInt(api->getFramePropsRO(src), "n", 0, &err), 3);
    api->freeFrame(src);
    api->freeFrame(copy);
}

TEST_F(FrameTest, NewVideoFrameTakesPropertiesOnly) {
    const VSFormat* gray = format(cmGray, stInteger, 16);
    VSFrameRef* src = patternFrame(gray, 9, 5, 4);
    // The fourth argument passes on properties and nothing else: "n" arrives as 4, while the
    // samples keep the fill of a new frame although src has the same format and size.
    VSFrameRef* f = api->newVideoFrame(gray, 9, 5, src, core);
    int err;
    EXPECT_EQ(api->propGetInt(api->getFramePropsRO(f), "n", 0, &err), 4);
    EXPECT_TRUE(planeHolds(api, f, 0, ehost::UNWRITTEN_BYTE));
    api->freeFrame(src);
    api->freeFrame(f);
}

TEST_F(FrameTest, NewVideoFrame2CopiesTheNamedPlanesAndLeavesTheRest) {
    const VSFormat* yuv = format(cmYUV, stInteger, 8, 0, 0);
    VSFrameRef* a = patternFrame(yuv, 12, 6, 1);
    VSFrameRef* props = patternFrame(yuv, 12, 6, 7);
    // The two arrays are read together: plane i of the result is plane planes[i] of planeSrc[i],
    // and a null source leaves that plane unwritten. Here plane 0 comes from plane 2 of a, plane 1
    // from nowhere, and plane 2 from plane 0 of a. Without subsampling all planes are 12x6, so
    // they may change places.
    const VSFrameRef* planeSrc[3] = {a, nullptr, a};
    const int planes[3] = {2, 0, 0};
    VSFrameRef* f = api->newVideoFrame2(yuv, 12, 6, planeSrc, planes, props, core);
    EXPECT_TRUE(planeEquals(api, f, 0, a, 2));
    EXPECT_TRUE(planeHolds(api, f, 1, ehost::UNWRITTEN_BYTE));
    EXPECT_TRUE(planeEquals(api, f, 2, a, 0));
    int err;
    // Properties come from the separate props frame, 7, and not from the frame that supplied the
    // planes, 1.
    EXPECT_EQ(api->propGetInt(api->getFramePropsRO(f), "n", 0, &err), 7);
    api->freeFrame(a);
    api->freeFrame(props);
    api->freeFrame(f);
}

TEST_F(FrameTest, NewVideoFrame2RefusesAPlaneOfAnotherSize) {
    const VSFormat* yuv = format(cmYUV, stInteger, 8, 1, 1);
    VSFrameRef* a = patternFrame(yuv, 12, 6, 1);
    const VSFrameRef* planeSrc[3] = {a, nullptr, nullptr};
    // Plane 1 of a 12x6 frame in 4:2:0 is 6x3, which cannot fill the 12x6 plane 0.
    const int planes[3] = {1, 0, 0};
    // A death test runs its statement in a child process, so the frame in this process is
    // untouched and still has to be freed.
    EXPECT_DEATH(api->newVideoFrame2(yuv, 12, 6, planeSrc, planes, nullptr, core),
                 "newVideoFrame2: plane 1 of the source .* does not fit plane 0");
    api->freeFrame(a);
}

TEST_F(FrameTest, ReferencesAreCounted) {
    VSFrameRef* f = patternFrame(format(cmGray, stInteger, 8), 4, 4, 0);
    const VSFrameRef* clone = api->cloneFrameRef(f);
    // The clone is a reference of its own: the frame stays readable after the first reference is
    // released and goes with the second.
    api->freeFrame(f);
    EXPECT_EQ(api->getFrameWidth(clone, 0), 4);
    api->freeFrame(clone);
    // Freeing null is allowed; AsyncResults::done in the scheduling tests depends on it for failed
    // requests.
    api->freeFrame(nullptr);
}

TEST_F(FrameTest, MisuseIsFatal) {
    const VSFormat* yuv = format(cmYUV, stInteger, 8, 1, 1);
    VSFrameRef* f = api->newVideoFrame(yuv, 8, 8, nullptr, core);
    EXPECT_DEATH(api->getStride(f, 3), "getStride: plane 3 requested of a frame with 3 planes");
    // 4:2:0 halves the width, so an odd width such as 7 has no whole chroma width.
    EXPECT_DEATH(api->newVideoFrame(yuv, 7, 8, nullptr, core), "newVideoFrame: invalid frame size 7x8 for YUV420P8");
    // Equal in every field but at another address, which is enough for the host to refuse it.
    VSFormat forged = *yuv;
    EXPECT_DEATH(api->newVideoFrame(&forged, 8, 8, nullptr, core), "not obtained from registerFormat");
    EXPECT_DEATH(api->getFormatPreset(3000010, core), "not supported by the embedded host: getFormatPreset");
    api->freeFrame(f);
}

TEST_F(FrameTest, FramesHandedOutAreReadOnly) {
    VSNodeRef* node = source(format(cmGray, stInteger, 8), 8, 8, 1);
    const VSFrameRef* f = frame(node, 0);
    // The casts take away the const that normally prevents these calls at compile time; the host
    // must refuse at run time too, for the samples and for the properties.
    EXPECT_DEATH(api->getWritePtr(const_cast<VSFrameRef*>(f), 0), "getWritePtr: .* is read-only");
    EXPECT_DEATH(api->getFramePropsRW(const_cast<VSFrameRef*>(f)), "getFramePropsRW: .* is read-only");
    api->freeFrame(f);
    api->freeNode(node);
}

}  // namespace
}  // namespace hosttest
