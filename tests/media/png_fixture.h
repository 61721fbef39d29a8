// PNG files made in the tests with libpng itself, in kinds the tool's own writer
// never makes (palettes, low depths, Adam7) and with every kind of metadata the
// tool carries; and that metadata read back with libpng's own getters.
#pragma once

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hushlet::tool::testing {

// One text chunk as plain values, filled in by a test for writing and by pngTexts on reading, so
// that the two can be compared. The compression value picks the chunk: -1 is tEXt, 0 is zTXt, 1
// and 2 are iTXt plain and compressed.
struct PngText {
    int compression = PNG_TEXT_COMPRESSION_NONE;  // tEXt; zTXt, or iTXt plain or compressed
    std::string key;
    std::string text;
    std::string language;       // iTXt only
    std::string translatedKey;  // iTXt only

    // The compression value takes part in the comparison, so the same words carried over as zTXt
    // instead of tEXt count as a difference.
    bool operator==(const PngText&) const = default;
};

// An empty container or an unset optional stands for a chunk the file does not have. encodeRawPng
// writes from this struct and readPngMetadata fills one.
struct PngMetadata {
    std::string iccName;
    std::vector<uint8_t> iccProfile;
    std::optional<int> srgbIntent;
    // libpng's fixed point holds 100000 times the value, so a gamma of 1/2.2 is 45455.
    std::optional<png_fixed_point> gamma;
    std::vector<png_fixed_point> chromaticities;  // white x, y, red x, y, green x, y, blue x, y; or none
    std::vector<uint8_t> cicp;                    // libpng writes it as it writes any chunk it does not know
    // Must hold three numbers whenever it is set, because setPngMetadata reads elements 0, 1 and
    // 2.
    std::optional<std::vector<png_uint_32>> density;  // x, y, unit
    std::vector<PngText> texts;                   // in the file's order
    std::vector<PngText> textsAfterPixels;
    std::vector<uint8_t> exif;

    bool operator==(const PngMetadata&) const = default;
};

struct RawPng {
    int width = 0;
    int height = 0;
    int bitDepth = 8;
    int colorType = PNG_COLOR_TYPE_GRAY;
    // Rows of equal length from top to bottom, each starting on a byte: 5 pixels of 1 bit take 1
    // byte, 3 grey pixels of 16 bits take 6. The layout stays the same when interlaced is set, as
    // libpng picks out the passes itself.
    std::vector<uint8_t> rows;  // packed as the file holds them, samples big-endian
    bool interlaced = false;
    std::vector<png_color> palette;
    std::vector<uint8_t> transparency;
    PngMetadata metadata;
};

// Palette, transparency, interlacing and metadata stay empty or off; a test sets them on the
// result.
inline RawPng rawPng(int width, int height, int bitDepth, int colorType, std::vector<uint8_t> rows) {
    RawPng raw;
    raw.width = width;
    raw.height = height;
    raw.bitDepth = bitDepth;
    raw.colorType = colorType;
    raw.rows = std::move(rows);
    return raw;
}

inline void appendToString(png_structp png, png_bytep data, size_t size) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}

// The casts are there because png_text points to non-const characters. png_set_text copies the
// strings and adds them to those info already holds, so the entries may go on return and
// encodeRawPng can call this twice.
inline void setPngTexts(png_structp png, png_infop info, const std::vector<PngText>& texts) {
    std::vector<png_text> entries;
    for (const PngText& text : texts) {
        png_text entry{};
        entry.compression = text.compression;
        entry.key = const_cast<char*>(text.key.c_str());
        entry.text = const_cast<char*>(text.text.c_str());
        entry.text_length = text.text.size();
        entry.lang = const_cast<char*>(text.language.c_str());
        entry.lang_key = const_cast<char*>(text.translatedKey.c_str());
        entries.push_back(entry);
    }
    if (!entries.empty())
        png_set_text(png, info, entries.data(), static_cast<int>(entries.size()));
}

// Fills info and writes nothing yet: the chunks go out in png_write_info, in libpng's order rather
// than in the order of these calls.
inline void setPngMetadata(png_structp png, png_infop info, const PngMetadata& m) {
    if (!m.iccProfile.empty())
        png_set_iCCP(png, info, m.iccName.c_str(), PNG_COMPRESSION_TYPE_BASE, m.iccProfile.data(),
                     static_cast<png_uint_32>(m.iccProfile.size()));
    if (m.srgbIntent)
        png_set_sRGB(png, info, *m.srgbIntent);
    if (m.gamma)
        png_set_gAMA_fixed(png, info, *m.gamma);
    if (m.chromaticities.size() == 8) {
        const std::vector<png_fixed_point>& c = m.chromaticities;
        png_set_cHRM_fixed(png, info, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
    }
    if (!m.cicp.empty()) {
        png_unknown_chunk chunk{};
        // Five bytes, because chunk.name holds the terminating zero too.
        std::copy_n("cICP", 5, chunk.name);
        chunk.data = const_cast<png_bytep>(m.cicp.data());
        chunk.size = m.cicp.size();
        // Puts the chunk after IHDR and ahead of the palette and the pixels.
        chunk.location = PNG_HAVE_IHDR;
        // The capital last letter marks cICP as a chunk not to be copied blindly, and libpng
        // leaves such an unknown chunk out on writing unless it is told to keep them always.
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, nullptr, 0);
        png_set_unknown_chunks(png, info, &chunk, 1);
    }
    if (m.density)
        png_set_pHYs(png, info, (*m.density)[0], (*m.density)[1], static_cast<int>((*m.density)[2]));
    if (!m.exif.empty())
        png_set_eXIf_1(png, info, static_cast<png_uint_32>(m.exif.size()), const_cast<png_bytep>(m.exif.data()));
    setPngTexts(png, info, m.texts);
}

// Info must be complete before png_write_info, except for the texts meant to follow the pixels,
// which are added once the image is written.
inline std::string encodeRawPng(const RawPng& raw) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendToString, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(raw.width), static_cast<png_uint_32>(raw.height), raw.bitDepth,
                 raw.colorType, raw.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!raw.palette.empty())
        png_set_PLTE(png, info, raw.palette.data(), static_cast<int>(raw.palette.size()));
    if (!raw.transparency.empty())
        png_set_tRNS(png, info, raw.transparency.data(), static_cast<int>(raw.transparency.size()), nullptr);
    setPngMetadata(png, info, raw.metadata);
    png_write_info(png, info);
    // Taken from the data, with no arithmetic on depth and colour type: 4 bytes for 4 rows make 1
    // byte a row. The height must not be zero.
    const size_t rowBytes = raw.rows.size() / static_cast<size_t>(raw.height);
    std::vector<png_bytep> rows;
    // The pointers lead into raw.rows without a copy. png_write_image goes through the whole list
    // once per pass, seven times for Adam7.
    for (int y = 0; y < raw.height; ++y)
        rows.push_back(const_cast<png_bytep>(raw.rows.data()) + static_cast<size_t>(y) * rowBytes);
    png_write_image(png, rows.data());
    // Text set now is written after the image data.
    setPngTexts(png, info, raw.metadata.textsAfterPixels);
    // png_write_info marked the texts it wrote, so the same info can be used here without
    // repeating them.
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A cursor over a string it does not own; both must outlive the libpng calls that read through
// them.
struct PngReadPosition {
    const std::string* bytes;
    size_t at;
};

inline void readFromString(png_structp png, png_bytep out, size_t size) {
    auto* position = static_cast<PngReadPosition*>(png_get_io_ptr(png));
    // A read is served whole or not at all: at byte 8 of 10, a request for 4 is an error.
    // png_error does not return, so the copy below is not reached.
    if (position->at + size > position->bytes->size())
        png_error(png, "the file ends early");
    std::copy_n(position->bytes->data() + position->at, size, out);
    position->at += size;
}

inline std::vector<PngText> pngTexts(png_structp png, png_infop info) {
    std::vector<PngText> texts;
    png_textp entries = nullptr;
    const int count = png_get_text(png, info, &entries, nullptr);
    for (int i = 0; i < count; ++i) {
        const png_text& e = entries[i];
        // libpng keeps the length of an iTXt text in itxt_length and that of the other kinds in
        // text_length. The language pointers can be null, which becomes an empty string to match
        // what a test wrote.
        texts.push_back({e.compression, e.key, std::string(e.text, e.compression > 0 ? e.itxt_length : e.text_length),
                         e.lang ? e.lang : "", e.lang_key ? e.lang_key : ""});
    }
    return texts;
}

// What libpng itself finds in the file. Texts found by the end of the image data
// count as before it.
inline PngMetadata readPngMetadata(const std::string& file) {
    PngMetadata m;
    PngReadPosition position{&file, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_infop end = png_create_info_struct(png);
    png_set_read_fn(png, &position, readFromString);
    const png_byte cicp[] = "cICP";
    // Must come before png_read_info, which meets the chunk. The list has one name, stored in five
    // bytes with its terminating zero.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, cicp, 1);
    png_read_info(png, info);
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileBytes = 0;
    // The name and profile still belong to info, so they are copied here, before the structs are
    // destroyed.
    if (png_get_iCCP(png, info, &name, &compression, &profile, &profileBytes)) {
        m.iccName = name;
        m.iccProfile.assign(profile, profile + profileBytes);
    }
    int intent = 0;
    if (png_get_sRGB(png, info, &intent))
        m.srgbIntent = intent;
    png_fixed_point gamma = 0;
    if (png_get_valid(png, info, PNG_INFO_gAMA) && png_get_gAMA_fixed(png, info, &gamma))
        m.gamma = gamma;
    png_fixed_point c[8];
    if (png_get_valid(png, info, PNG_INFO_cHRM) &&
        png_get_cHRM_fixed(png, info, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]))
        m.chromaticities.assign(c, c + 8);
    png_unknown_chunkp unknowns = nullptr;
    const int unknownCount = png_get_unknown_chunks(png, info, &unknowns);
    // cICP is the one name asked for above, so the chunks in this list are taken as that without a
    // look at their names.
    for (int i = 0; i < unknownCount; ++i)
        m.cicp.assign(unknowns[i].data, unknowns[i].data + unknowns[i].size);
    png_uint_32 x = 0;
    png_uint_32 y = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &x, &y, &unit))
        m.density = std::vector<png_uint_32>{x, y, static_cast<png_uint_32>(unit)};
    png_uint_32 exifBytes = 0;
    png_bytep exif = nullptr;
    if (png_get_eXIf_1(png, info, &exifBytes, &exif))
        m.exif.assign(exif, exif + exifBytes);
    m.texts = pngTexts(png, info);
    // Gives 7 passes for Adam7 and 1 otherwise. It has to precede png_read_update_info, after
    // which the row size is final.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // One row is enough, overwritten each time: the pixels are decoded just to get to the chunks
    // behind them.
    std::vector<uint8_t> row(png_get_rowbytes(png, info));
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 r = 0; r < png_get_image_height(png, info); ++r)
            png_read_row(png, row.data(), nullptr);
    // A second info struct collects what follows the pixels, which keeps those texts apart from
    // the earlier ones.
    png_read_end(png, end);
    m.textsAfterPixels = pngTexts(png, end);
    png_destroy_read_struct(&png, &info, &end);
    return m;
}

}  // namespace hushlet::tool::testing
