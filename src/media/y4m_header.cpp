/*
 * Parses the header line of a YUV4MPEG2 stream into its size, frame rate and sample format.
 * parseY4mHeader walks the line one blank-separated field at a time, and the first letter of a
 * field selects how its value is checked. Colour tags are looked up in two tables, exact names
 * before prefixes with a depth. Errors carry an offset into the line, usually that of the
 * offending field, and missing dimensions can only be noticed once the walk is over.
 */
#include "y4m_header.h"

#include <array>
#include <charconv>
#include <limits>

namespace hushlet::tool {

namespace {

// A row of either table: the name is a whole tag in the first and a prefix in the second, and the
// subsampling is given as log2, so 4:1:1 has 2 and 0.
struct ColourTag {
    std::string_view name;
    ColorFamily family;
    int subSamplingW;
    int subSamplingH;
};

// The 4:2:0 tags differ only in chroma siting, which the filter does not look at.
constexpr std::array<ColourTag, 8> EIGHT_BIT_TAGS = {{
    {"420jpeg", ColorFamily::YUV, 1, 1},
    {"420paldv", ColorFamily::YUV, 1, 1},
    {"420mpeg2", ColorFamily::YUV, 1, 1},
    {"420", ColorFamily::YUV, 1, 1},
    {"411", ColorFamily::YUV, 2, 0},
    {"422", ColorFamily::YUV, 1, 0},
    {"444", ColorFamily::YUV, 0, 0},
    {"mono", ColorFamily::GRAY, 0, 0},
}};

// High bit depth tags: a prefix and the depth, "420p10", "mono12".
constexpr std::array<ColourTag, 4> DEEP_TAG_PREFIXES = {{
    {"420p", ColorFamily::YUV, 1, 1},
    {"422p", ColorFamily::YUV, 1, 0},
    {"444p", ColorFamily::YUV, 0, 0},
    {"mono", ColorFamily::GRAY, 0, 0},
}};

// Keeps both terms of a ratio within a signed 32-bit integer.
constexpr int64_t MAX_RATIO_TERM = std::numeric_limits<int32_t>::max();

// Plain decimal digits only: no sign, no blanks, no leading plus.
bool parseDecimal(std::string_view text, int64_t max, int64_t& value) {
    // Ten digits are enough for the largest limit used, 2147483647.
    if (text.empty() || text.size() > 10)
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end check is what refuses
    // "12a". value may have been written even when the result is false.
    return error == std::errc{} && end == text.data() + text.size() && value >= 0 && value <= max;
}

bool parseRatio(std::string_view text, int64_t& num, int64_t& den) {
    // Splits at the first colon: "30000:1001" gives 30000 and 1001, while "1:2:3" fails because
    // "2:3" is not a number.
    const size_t colon = text.find(':');
    return colon != std::string_view::npos && parseDecimal(text.substr(0, colon), MAX_RATIO_TERM, num) &&
           parseDecimal(text.substr(colon + 1), MAX_RATIO_TERM, den);
}

}  // namespace

// Writes format only on a match, so a refused tag leaves it as it was.
bool parseY4mColourTag(std::string_view tag, PictureFormat& format) {
    for (const ColourTag& known : EIGHT_BIT_TAGS) {
        if (tag == known.name) {
            format = {known.family, 8, known.subSamplingW, known.subSamplingH};
            return true;
        }
    }
    for (const ColourTag& known : DEEP_TAG_PREFIXES) {
        if (!tag.starts_with(known.name))
            continue;
        const std::string_view depth = tag.substr(known.name.size());
        int64_t bits = 0;
        // "420p10" leaves "10" after its prefix and is taken; "420p8" and "420p010" are refused.
        // parseDecimal has already turned away an empty depth by the time depth[0] is read.
        if (parseDecimal(depth, 16, bits) && bits >= 9 && depth[0] != '0') {
            format = {known.family, static_cast<int>(bits), known.subSamplingW, known.subSamplingH};
            return true;
        }
    }
    return false;
}

Y4mHeader parseY4mHeader(std::string_view line) {
    if (!line.starts_with(Y4M_MAGIC))
        throw Y4mSyntaxError(0, "not a YUV4MPEG2 stream");
    Y4mHeader header;
    header.line = line;
    header.format = {ColorFamily::YUV, 8, 1, 1};  // the stream's default when it has no C field
    // The keys met so far, to catch repeats.
    std::string seen;
    size_t pos = Y4M_MAGIC.size();
    while (pos < line.size()) {
        // pos rests on the blank that ended the previous field, or just behind the magic on the
        // first pass.
        if (line[pos] != ' ')
            throw Y4mSyntaxError(pos, "expected a blank between header fields");
        const size_t start = pos + 1;
        size_t end = line.find(' ', start);
        if (end == std::string_view::npos)
            end = line.size();
        const std::string_view field = line.substr(start, end - start);
        pos = end;
        // Two blanks in a row, or one at the end of the line, give an empty field; refusing it
        // here is what lets field[0] be read below.
        if (field.empty())
            throw Y4mSyntaxError(start, "empty header field");
        const char key = field[0];
        const std::string_view value = field.substr(1);
        // X fields may repeat; any other key, even an unknown one, may come once.
        if (key != 'X') {
            if (seen.find(key) != std::string::npos)
                throw Y4mSyntaxError(start, std::string("header field ") + key + " given twice");
            seen += key;
        }
        int64_t num = 0;
        int64_t den = 0;
        switch (key) {
        case 'W':
        case 'H':
            if (!parseDecimal(value, Y4M_MAX_DIMENSION, num) || num < 1)
                throw Y4mSyntaxError(start, std::string(key == 'W' ? "width" : "height") + " '" + std::string(value) +
                                                "' is not a whole number from 1 to " +
                                                std::to_string(Y4M_MAX_DIMENSION));
            (key == 'W' ? header.width : header.height) = static_cast<int>(num);
            break;
        case 'F':
            if (!parseRatio(value, num, den))
                throw Y4mSyntaxError(start, "frame rate '" + std::string(value) + "' is not of the form N:D");
            // A rate with a zero term, such as 0:0, is accepted but leaves the header's own rate
            // in place.
            if (num > 0 && den > 0) {
                header.fpsNum = num;
                header.fpsDen = den;
            }
            break;
        case 'A':
            // Checked for its form only; the numbers are not kept.
            if (!parseRatio(value, num, den))
                throw Y4mSyntaxError(start, "pixel aspect '" + std::string(value) + "' is not of the form N:D");
            break;
        case 'I':
            // The length is tested first, so value[0] exists when it is looked up.
            if (value.size() != 1 || std::string_view("ptbm?").find(value[0]) == std::string_view::npos)
                throw Y4mSyntaxError(start, "interlacing '" + std::string(value) + "' is none of p, t, b, m and ?");
            break;
        case 'C':
            if (!parseY4mColourTag(value, header.format))
                throw Y4mSyntaxError(start, "unsupported colour tag C" + std::string(value));
            break;
        default:
            break;  // X and unknown fields: carried, not read
        }
    }
    // A parsed side is at least 1, so zero here means that its field never came.
    if (header.width == 0 || header.height == 0)
        throw Y4mSyntaxError(line.size(), header.width == 0 ? "the header has no width (W)" : "the header has no height (H)");
    return header;
}

}  // namespace hushlet::tool
