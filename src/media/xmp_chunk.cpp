/*
 * Moves an XMP packet out of an iTXt chunk's data and back into one. Reading checks the keyword,
 * steps over the header fields, then copies or inflates the rest; writing produces only the
 * uncompressed form.
 */
#include "xmp_chunk.h"

#include <algorithm>
#include <string_view>

#include "tool_errors.h"
#include "zlib_data.h"

namespace hushlet::tool {

namespace {

// With its terminating zero.
constexpr std::string_view XMP_KEYWORD{"XML:com.adobe.xmp\0", 18};

}  // namespace

bool readXmpChunk(std::span<const uint8_t> itxt, const std::string& fileName, PictureMetadata& metadata) {
    // False means some other text and leaves the metadata alone, so the caller can keep the chunk
    // as it is; once the keyword matches, faults throw.
    if (itxt.size() < XMP_KEYWORD.size() || !std::equal(XMP_KEYWORD.begin(), XMP_KEYWORD.end(), itxt.begin()))
        return false;
    // Then the compression flag and method, the language and the translated keyword.
    std::span<const uint8_t> rest = itxt.subspan(XMP_KEYWORD.size());
    const auto fail = [&] { return ToolError(fileName + ": the XMP chunk (iTXt XML:com.adobe.xmp) is malformed"); };
    // The method must be 0 even when the flag says the packet is not compressed.
    if (rest.size() < 2 || rest[0] > 1 || rest[1] != 0)
        throw fail();
    const bool compressed = rest[0] == 1;
    rest = rest.subspan(2);
    // The language and the translated keyword have no stated length; each ends at its zero, and
    // the + 1 steps past it.
    for (int field = 0; field < 2; ++field) {
        const auto zero = std::find(rest.begin(), rest.end(), 0);
        if (zero == rest.end())
            throw fail();
        rest = rest.subspan(static_cast<size_t>(zero - rest.begin()) + 1);
    }
    std::vector<uint8_t> packet;
    if (!compressed) {
        packet.assign(rest.begin(), rest.end());
    } else {
        switch (inflateBounded(rest, MAX_XMP_BYTES, packet)) {
        case InflateResult::DONE:
            break;
        case InflateResult::TOO_LARGE:
            throw ToolError(fileName + ": the XMP chunk is larger than " + std::to_string(MAX_XMP_BYTES) +
                            " bytes decompressed");
        case InflateResult::MALFORMED:
            throw fail();
        }
    }
    // Reached only after a complete read, so a malformed chunk leaves the earlier packet in place;
    // a second XMP chunk replaces the first.
    metadata.xmp = std::move(packet);
    return true;
}

std::vector<uint8_t> makeXmpChunk(const std::vector<uint8_t>& xmp) {
    // The keyword, then four zeros: not compressed, method 0, no language, no
    // translated keyword.
    constexpr size_t HEAD = XMP_KEYWORD.size() + 4;
    // The zero fill already supplies the four header bytes, so only the keyword at 0 and the
    // packet at 18 + 4 = 22 are copied.
    std::vector<uint8_t> chunk(HEAD + xmp.size(), 0);
    std::copy(XMP_KEYWORD.begin(), XMP_KEYWORD.end(), chunk.begin());
    std::copy(xmp.begin(), xmp.end(), chunk.begin() + HEAD);
    return chunk;
}

}  // namespace hushlet::tool
