/*
 * Unpacks an ICC profile and its name from the data of a PNG iCCP chunk, and packs them again.
 * Reading changes the metadata only after the layout check and the inflating have succeeded, so a
 * ToolError leaves it as it was.
 */
#include "iccp_chunk.h"

#include <algorithm>

#include "tool_errors.h"
#include "zlib_data.h"

namespace hushlet::tool {

namespace {

constexpr size_t MAX_NAME_BYTES = 79;
constexpr uint8_t ZLIB_METHOD = 0;
constexpr const char* UNNAMED_PROFILE = "ICC profile";

}  // namespace

void readIccpChunk(std::span<const uint8_t> chunk, const std::string& fileName, PictureMetadata& metadata) {
    // The search covers one byte more than the longest name, to find the zero after 79 bytes.
    // Without a zero, nameBytes is 80 or the whole chunk's size, and both are refused below.
    const auto zero = std::find(chunk.begin(), chunk.begin() + std::min(chunk.size(), MAX_NAME_BYTES + 1), 0);
    const size_t nameBytes = static_cast<size_t>(zero - chunk.begin());
    // The size test must precede the read of the method byte: in a chunk of 5 bytes, nameBytes can
    // be 3 at most.
    if (nameBytes == 0 || nameBytes > MAX_NAME_BYTES || nameBytes + 1 >= chunk.size() ||
        chunk[nameBytes + 1] != ZLIB_METHOD)
        throw ToolError(fileName + ": the iCCP chunk has no valid name and compression method");
    std::vector<uint8_t> profile;
    switch (inflateBounded(chunk.subspan(nameBytes + 2), MAX_ICC_PROFILE_BYTES, profile)) {
    case InflateResult::DONE:
        break;
    case InflateResult::TOO_LARGE:
        throw ToolError(fileName + ": the colour profile in the iCCP chunk is larger than " +
                        std::to_string(MAX_ICC_PROFILE_BYTES) + " bytes");
    case InflateResult::MALFORMED:
        throw ToolError(fileName + ": the colour profile in the iCCP chunk does not decompress");
    }
    metadata.iccName.assign(chunk.begin(), zero);
    metadata.iccProfile = std::move(profile);
}

std::vector<uint8_t> makeIccpChunk(const PictureMetadata& metadata) {
    const std::string& name = metadata.iccName.empty() ? UNNAMED_PROFILE : metadata.iccName;
    std::vector<uint8_t> chunk(name.begin(), name.end());
    chunk.push_back(0);
    chunk.push_back(ZLIB_METHOD);
    const std::vector<uint8_t> compressed = deflateAll(metadata.iccProfile);
    chunk.insert(chunk.end(), compressed.begin(), compressed.end());
    return chunk;
}

}  // namespace hushlet::tool
