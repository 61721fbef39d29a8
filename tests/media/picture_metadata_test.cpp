/*
 * Follows metadata through the readers and writers: profiles, EXIF, XMP, density, text and colour
 * chunks go into a fixture file, through readPng or readJpeg, out through encodePng or encodeJpeg,
 * and are then read back with libpng or libjpeg directly. Checking with the libraries keeps a
 * mistake shared by reader and writer from cancelling out. Hand-built chunks cover what must be
 * dropped with a note or refused. The last tests cover chroma sampling, 16-bit rounding, size
 * limits and the pixel budget.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <random>

#include "iccp_chunk.h"
#include "interleaved_pixels.h"
#include "jpeg_fixture.h"
#include "jpeg_reader.h"
#include "jpeg_writer.h"
#include "metadata_fixture.h"
#include "pixel_budget.h"
#include "png_fixture.h"
#include "png_reader.h"
#include "png_writer.h"
#include "tool_error_text.h"
#include "tool_errors.h"

namespace hushlet::tool {
namespace {

using namespace testing;

// A view, not a copy: the string must outlive its use.
std::span<const uint8_t> asBytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

std::string asString(const std::vector<uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// The same seed gives the same bytes, so failures repeat.
std::vector<uint8_t> noise(size_t count, uint32_t seed) {
    std::vector<uint8_t> bytes(count);
    std::mt19937 random(seed);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(random());
    return bytes;
}

const std::string XMP_KEYWORD = "XML:com.adobe.xmp";

std::string xmpPacket(const std::string& title) {
    // The title is pasted in without escaping, so it must not contain quotes or markup. The three
    // bytes after begin= are the UTF-8 byte order mark.
    return "<?xpacket begin='\xef\xbb\xbf' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
           "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description dc:title='" +
           title + "' xmlns:dc='http://purl.org/dc/elements/1.1/'/></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
}

std::vector<uint8_t> bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

// A profile, XMP, a density, text of every kind before and after the pixels, EXIF.
PngMetadata profileDensityTextsAndExif(const std::string& colourSpace) {
    PngMetadata m;
    m.iccName = "Display P3 of the camera";
    // The colour space must agree with the PNG's colour type, "RGB " for colour and "GRAY" for
    // gray, with or without alpha, or libpng rejects the profile.
    m.iccProfile = makeIccProfile(colourSpace, 3000, 1);
    // 11811 pixels per metre is about 300 per inch. The two directions differ by one so that
    // swapping them shows.
    m.density = std::vector<png_uint_32>{11811, 11812, PNG_RESOLUTION_METER};
    // XMP first: it is written with the profile and EXIF, before the other chunks.
    m.texts = {{PNG_ITXT_COMPRESSION_NONE, XMP_KEYWORD, xmpPacket("Harbour"), "", ""},
               {PNG_TEXT_COMPRESSION_NONE, "Title", "Harbour at dawn", "", ""},
               {PNG_TEXT_COMPRESSION_zTXt, "Description", std::string(500, 'w') + " long enough to compress", "", ""},
               {PNG_ITXT_COMPRESSION_NONE, "Author", "Zo\xc3\xab", "fr", "Auteur"},
               {PNG_ITXT_COMPRESSION_zTXt, "Comment", std::string(300, 'c'), "de", "Kommentar"}};
    // These are kept apart from the texts above because their place after the image data must be
    // preserved too.
    m.textsAfterPixels = {{PNG_TEXT_COMPRESSION_NONE, "Software", "after the image data", "", ""},
                          {PNG_ITXT_COMPRESSION_zTXt, "Copyright", std::string(200, 'x'), "en", "Copyright"}};
    m.exif = makeExif(400, 2);
    return m;
}

// The colour description by chunks: sRGB with its gAMA and cHRM, and cICP.
PngMetadata colourChunks() {
    PngMetadata m;
    m.srgbIntent = PNG_sRGB_INTENT_PERCEPTUAL;
    // PNG stores gamma and chromaticities as integers scaled by 100000, so 45455 means 0.45455 and
    // a white point x of 31270 means 0.3127.
    m.gamma = 45455;
    m.chromaticities = {31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};
    m.cicp = {1, 13, 0, 1};
    return m;
}

struct PngFixture {
    const char* what;
    int colorType;
    int bitDepth;
    PngMetadata metadata;
};

TEST(PictureMetadata, EveryPngChunkKindComesOutAsLibpngWroteIt) {
    const PngFixture fixtures[] = {
        {"RGB with a profile, density, texts and EXIF", PNG_COLOR_TYPE_RGB, 8, profileDensityTextsAndExif("RGB ")},
        {"16-bit gray and alpha with a gray profile", PNG_COLOR_TYPE_GRAY_ALPHA, 16,
         profileDensityTextsAndExif("GRAY")},
        {"gray with sRGB, gAMA, cHRM and cICP", PNG_COLOR_TYPE_GRAY, 8, colourChunks()},
        {"a palette with sRGB, gAMA, cHRM and cICP", PNG_COLOR_TYPE_PALETTE, 8, colourChunks()},
    };
    for (const PngFixture& f : fixtures) {
        SCOPED_TRACE(f.what);
        // A palette pixel is a single index, so it counts as one channel like gray. The 16-bit
        // gray and alpha case needs 9 * 7 * 2 * 16 / 8 = 252 bytes.
        const int channels = f.colorType == PNG_COLOR_TYPE_RGB ? 3 : f.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
        RawPng raw = rawPng(9, 7, f.bitDepth, f.colorType, noise(9 * 7 * channels * f.bitDepth / 8, 3));
        if (f.colorType == PNG_COLOR_TYPE_PALETTE) {
            // The noise can hold any byte value as an index, so all 256 entries must exist.
            raw.palette.assign(256, {0, 0, 0});
            for (int i = 0; i < 256; ++i)
                raw.palette[static_cast<size_t>(i)] = {static_cast<png_byte>(i), 7, static_cast<png_byte>(255 - i)};
        }
        raw.metadata = f.metadata;
        const std::string file = encodeRawPng(raw);
        // Checking the fixture first separates a chunk that libpng did not write or read as
        // intended from one lost by the code under test.
        ASSERT_EQ(readPngMetadata(file), f.metadata) << "the fixture as libpng reads it";
        const StillImage image = readPng(asBytes(file), "in.png");
        // The palette fixture leaves here as an RGB picture, since readPng expands palettes, yet
        // its colour chunks must still be the same.
        EXPECT_EQ(readPngMetadata(asString(encodePng(image))), f.metadata);
    }
}

TEST(PictureMetadata, APngProfileAndExifReachAJpeg) {
    const PngMetadata metadata = profileDensityTextsAndExif("RGB ");
    RawPng raw = rawPng(16, 8, 8, PNG_COLOR_TYPE_RGB, noise(16 * 8 * 3, 4));
    raw.metadata = metadata;
    const StillImage image = readPng(asBytes(encodeRawPng(raw)), "in.png");
    // The qualified name selects the writer under test, which takes a quality. The fixture's
    // encodeJpeg, which takes JpegOptions, is visible here as well.
    const JpegFacts facts = readJpegFacts(hushlet::tool::encodeJpeg(image, 90));
    EXPECT_EQ(facts.iccProfile, metadata.iccProfile);
    EXPECT_EQ(facts.exif, metadata.exif);
    EXPECT_EQ(facts.xmp, bytesOf(xmpPacket("Harbour")));
    EXPECT_FALSE(facts.jfif) << "EXIF's APP1 takes the place of JFIF's APP0";
}

TEST(PictureMetadata, AJpegProfileOverSeveralMarkersAndItsExifReachJpegAndPng) {
    for (const int components : {1, 3}) {
        SCOPED_TRACE(std::to_string(components) + " components");
        // One APP2 marker holds at most 65519 profile bytes besides its ICC header, so 150000
        // bytes need three markers that must be joined in order.
        const std::vector<uint8_t> profile = makeIccProfile(components == 1 ? "GRAY" : "RGB ", 150000, 5);
        const std::vector<uint8_t> exif = makeExif(20000, 6);
        const std::vector<uint8_t> pixels = noise(24 * 16 * static_cast<size_t>(components), 7);
        const std::vector<uint8_t> jpeg =
            encodeJpeg(splitChannels(pixels.data(), 24, 16, components, 8), {.iccProfile = profile, .exif = exif});
        ASSERT_EQ(readJpegFacts(jpeg).iccProfile, profile) << "the fixture as libjpeg reads it";
        const StillImage image = readJpeg(jpeg, "in.jpg");
        EXPECT_EQ(image.metadata.iccProfile, profile);
        EXPECT_EQ(image.metadata.exif, exif);

        const JpegFacts facts = readJpegFacts(hushlet::tool::encodeJpeg(image, DEFAULT_JPEG_QUALITY));
        EXPECT_EQ(facts.iccProfile, profile);
        EXPECT_EQ(facts.exif, exif);
        const PngMetadata png = readPngMetadata(asString(encodePng(image)));
        EXPECT_EQ(png.iccProfile, profile);
        // A JPEG carries no profile name but iCCP requires one, so the PNG writer has to supply
        // this.
        EXPECT_EQ(png.iccName, "ICC profile");
        EXPECT_EQ(png.exif, exif);
    }
}

TEST(PictureMetadata, XmpGoesFromJpegToPngAndBackAndWhatIsNotCarriedIsNoted) {
    const std::vector<uint8_t> xmp = bytesOf(xmpPacket("Quay"));
    const std::vector<uint8_t> pixels = noise(16 * 8 * 3, 12);
    const StillImage image = readJpeg(encodeJpeg(splitChannels(pixels.data(), 16, 8, 3, 8),
                                                 {.xmp = xmp, .comment = "shot at dawn", .iptc = "Photoshop 3.0"}),
                                      "in.jpg");
    EXPECT_EQ(image.metadata.xmp, xmp);
    // Both kinds of dropped data must be reported by name instead of vanishing silently.
    EXPECT_EQ(image.metadata.notCarried, (std::vector<std::string>{"comments (COM)", "IPTC data (APP13)"}));
    EXPECT_EQ(readJpegFacts(hushlet::tool::encodeJpeg(image, 95)).xmp, xmp);
    const std::string png = asString(encodePng(image));
    EXPECT_EQ(readPngMetadata(png).texts,
              (std::vector<PngText>{{PNG_ITXT_COMPRESSION_NONE, XMP_KEYWORD, xmpPacket("Quay"), "", ""}}));
    EXPECT_EQ(readPng(asBytes(png), "out.png").metadata.xmp, xmp);

    // Compressed in a PNG, it comes out plain, as readers of XMP expect.
    RawPng raw = rawPng(4, 4, 8, PNG_COLOR_TYPE_GRAY, noise(16, 13));
    // The repeated letter makes the packet long but easy to compress, so the reader really has to
    // inflate it.
    raw.metadata.texts = {{PNG_ITXT_COMPRESSION_zTXt, XMP_KEYWORD, xmpPacket(std::string(2000, 'q')), "", ""}};
    const StillImage fromPng = readPng(asBytes(encodeRawPng(raw)), "in.png");
    EXPECT_EQ(fromPng.metadata.xmp, bytesOf(xmpPacket(std::string(2000, 'q'))));
    // The packet is held in metadata.xmp alone. Were it kept among the raw chunks too, the output
    // could contain it twice, while the next check allows exactly one text.
    EXPECT_TRUE(fromPng.metadata.pngChunks.empty());
    EXPECT_EQ(readPngMetadata(asString(encodePng(fromPng))).texts,
              (std::vector<PngText>{{PNG_ITXT_COMPRESSION_NONE, XMP_KEYWORD, xmpPacket(std::string(2000, 'q')), "", ""}}));
}

// A chunk written as libpng writes any chunk, without checking it.
std::string withRawChunk(const std::string& type, const std::vector<uint8_t>& data) {
    RawPng raw = rawPng(4, 4, 8, PNG_COLOR_TYPE_GRAY, noise(16, 8));
    std::string file = encodeRawPng(raw);
    // After the signature and the IHDR chunk: length, type, data, CRC.
    std::string chunk(4, '\0');
    // The length is big-endian and counts the data only, without the type or the CRC.
    for (int i = 0; i < 4; ++i)
        chunk[static_cast<size_t>(i)] = static_cast<char>(data.size() >> (24 - 8 * i));
    std::string body = type + asString(data);
    // The CRC covers the type and the data but not the length, which is why body is built
    // separately.
    const auto crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    chunk += body;
    for (int i = 0; i < 4; ++i)
        chunk += static_cast<char>(crc >> (24 - 8 * i));
    // The signature is 8 bytes and IHDR is 4 + 4 + 13 + 4 = 25, so the chunk lands at byte 33,
    // ahead of everything else.
    return file.insert(8 + 25, chunk);
}

TEST(PictureMetadata, NamesThePngChunksItDoesNotCarryAndStillRefusesAnUnknownCriticalOne) {
    const std::string timed = withRawChunk("tIME", {0x07, 0xea, 12, 22, 6, 0, 0});
    // A chunk takes 12 bytes besides its data, so bKGD with 2 is cut out as 14 bytes and prIv with
    // 3 as 15. Each goes in at byte 33 and pushes the earlier ones back, giving the order prIv,
    // bKGD, tIME that the note must list.
    const std::string background = timed.substr(0, 33) + withRawChunk("bKGD", {0, 9}).substr(33, 14) + timed.substr(33);
    const std::string file = background.substr(0, 33) + withRawChunk("prIv", {1, 2, 3}).substr(33, 15) + background.substr(33);
    EXPECT_EQ(readPng(asBytes(file), "in.png").metadata.notCarried,
              std::vector<std::string>{"PNG chunks prIv, bKGD, tIME"});
    // A capital first letter marks a chunk as critical: a reader that doesn't know it may not skip
    // it, unlike the lower-case ones above. Comparing rfind from position 0 with 0 tests that the
    // message starts with this text.
    EXPECT_EQ(errorOf([&] { readPng(asBytes(withRawChunk("CRIT", {1})), "in.png"); }).rfind("in.png, byte ", 0), 0u);
}

TEST(PictureMetadata, RefusesAProfileOrXmpChunkThatIsMalformedOrInflatesBeyondAnyProfile) {
    // The name "p", its terminating NUL and compression method 0 are valid, so the failure comes
    // from the bytes after them, which are no zlib stream.
    std::vector<uint8_t> garbage = {'p', 0, 0, 1, 2, 3, 4};
    std::vector<uint8_t> bomb = {'p', 0, 0};
    // One byte over the limit once inflated. Zeros pack very tightly, so the chunk itself is small
    // and only the inflated size can give it away.
    std::vector<uint8_t> zeros(MAX_ICC_PROFILE_BYTES + 1);
    // compress2 uses packed both ways: the capacity goes in and the actual length comes out, so
    // only that many bytes are appended to the chunk.
    uLongf packed = compressBound(static_cast<uLong>(zeros.size()));
    std::vector<uint8_t> compressed(packed);
    ASSERT_EQ(compress2(compressed.data(), &packed, zeros.data(), static_cast<uLong>(zeros.size()), 9), Z_OK);
    bomb.insert(bomb.end(), compressed.begin(), compressed.begin() + static_cast<long>(packed));
    // The first byte is already the terminating NUL, so the name is empty.
    const std::vector<uint8_t> unnamed = {0, 0, 0x78, 0x9c};
    EXPECT_EQ(errorOf([&] { readPng(asBytes(withRawChunk("iCCP", garbage)), "in.png"); }),
              "in.png: the colour profile in the iCCP chunk does not decompress");
    EXPECT_EQ(errorOf([&] { readPng(asBytes(withRawChunk("iCCP", bomb)), "in.png"); }),
              "in.png: the colour profile in the iCCP chunk is larger than 16777216 bytes");
    EXPECT_EQ(errorOf([&] { readPng(asBytes(withRawChunk("iCCP", unnamed)), "in.png"); }),
              "in.png: the iCCP chunk has no valid name and compression method");
    std::vector<uint8_t> xmp = bytesOf(XMP_KEYWORD);
    // In order: the NUL ending the keyword, compression flag 1, method 0, an empty language tag,
    // an empty translated keyword, then three bytes that do not inflate.
    xmp.insert(xmp.end(), {0, 1, 0, 0, 0, 1, 2, 3});  // compressed, no language, garbage
    EXPECT_EQ(errorOf([&] { readPng(asBytes(withRawChunk("iTXt", xmp)), "in.png"); }),
              "in.png: the XMP chunk (iTXt XML:com.adobe.xmp) is malformed");
}

TEST(JpegWriter, KeepsFullChromaFromQualityNinetyAndRoundsSixteenBitSamples) {
    const std::vector<uint8_t> pixels = noise(32 * 16 * 3, 9);
    const StillImage image = splitChannels(pixels.data(), 32, 16, 3, 8);
    const std::vector<int> full = {1, 1, 1, 1, 1, 1};
    const std::vector<int> halved = {2, 2, 1, 1, 1, 1};
    // Qualities 89 and 90 sit on either side of the switch, so moving the threshold by one fails
    // here.
    EXPECT_EQ(readJpegFacts(hushlet::tool::encodeJpeg(image, 89)).samplingFactors, halved);
    EXPECT_EQ(readJpegFacts(hushlet::tool::encodeJpeg(image, 90)).samplingFactors, full);
    EXPECT_EQ(readJpegFacts(hushlet::tool::encodeJpeg(image, 100)).samplingFactors, full);

    // 16-bit samples a little above v × 257 come out near v.
    std::vector<uint8_t> wide;
    for (const uint8_t v : pixels) {
        // Multiplying by 257 maps 0 to 255 exactly onto 0 to 65535. The extra 100 is less than
        // half a step, so rounding must return to v: 10 becomes 2670, which is 10.39 steps. For
        // 255 the sum would pass 65535, hence the limit.
        const int value = std::min(65535, v * 257 + 100);
        wide.push_back(static_cast<uint8_t>(value & 0xff));
        wide.push_back(static_cast<uint8_t>(value >> 8));
    }
    const StillImage back = readJpeg(hushlet::tool::encodeJpeg(splitChannels(wide.data(), 32, 16, 3, 16), 100), "16.jpg");
    const std::vector<uint8_t> decoded = joinChannels(back);
    ASSERT_EQ(decoded.size(), pixels.size());
    // Even at quality 100 the colour conversion and the transform round, so an exact match cannot
    // be asked for.
    for (size_t i = 0; i < decoded.size(); ++i)
        ASSERT_NEAR(decoded[i], pixels[i], 3) << "sample " << i;

    std::vector<uint8_t> withAlpha = noise(8 * 8 * 4, 10);
    EXPECT_EQ(errorOf([&] { hushlet::tool::encodeJpeg(splitChannels(withAlpha.data(), 8, 8, 4, 8), 95); }),
              "a JPEG cannot hold an alpha channel");
    StillImage longExif = image;
    // A marker's length field reaches 65535 and counts its own 2 bytes. The EXIF prefix takes 6
    // more, which leaves 65527, so this is one byte too many.
    longExif.metadata.exif.assign(65528, 1);
    EXPECT_EQ(errorOf([&] { hushlet::tool::encodeJpeg(longExif, 95); }),
              "the EXIF data of 65528 bytes is more than the 65527 a JPEG holds");
}

TEST(PixelBudget, APictureOfExactlyTheBudgetIsReadAndOneOfAPixelMoreIsRefused) {
    const std::vector<uint8_t> pixels = noise(6 * 5 * 3, 11);
    const StillImage image = splitChannels(pixels.data(), 6, 5, 3, 8);
    const std::vector<uint8_t> png = encodePng(image);
    const std::vector<uint8_t> jpeg = encodeJpeg(image);
    // The last argument counts pixels, not samples or bytes: 6 * 5 = 30, although the RGB data is
    // 90 bytes. The limit is inclusive, so 30 passes and 29 does not.
    EXPECT_EQ(readPng(png, "in.png", 30).picture.width, 6);
    EXPECT_EQ(readJpeg(jpeg, "in.jpg", 30).picture.width, 6);
    EXPECT_EQ(errorOf([&] { readPng(png, "in.png", 29); }),
              "in.png: the header declares 6x5 = 30 pixels, more than --max-pixels 29");
    EXPECT_EQ(errorOf([&] { readJpeg(jpeg, "in.jpg", 29); }),
              "in.jpg: the header declares 6x5 = 30 pixels, more than --max-pixels 29");
}

}  // namespace
}  // namespace hushlet::tool
